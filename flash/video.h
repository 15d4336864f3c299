#pragma once
// Embedded video frames decoded on demand, one decoder per instance on
// the stage, since later frames build on earlier ones.
#include "flash/movie.h"

#include <QImage>
#include <memory>

namespace orv::flash {

class VideoDecoder {
public:
    explicit VideoDecoder(const VideoChar &video);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // The picture showing at frame number n (premultiplied ARGB), decoding
    // from the nearest key frame as needed. Null while nothing decodes.
    const QImage &frame(int n);

    // Whether frame data starts a picture that needs no earlier one.
    static bool isKeyFrame(uint8_t codec, QByteArrayView data);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orv::flash
