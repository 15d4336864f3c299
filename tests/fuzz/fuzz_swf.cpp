// Header, tag walk and both extractions over arbitrary bytes.
#include "swf/extract.h"
#include "swf/swffile.h"

#include <cstddef>
#include <cstdint>

// Feeds the same bytes to every parser: the header and a full tag walk over the uncompressed data
// (only when the header parses), both extractions, and unpacking of the raw input. All results are
// discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView in(reinterpret_cast<const char *>(data), qsizetype(size));
    const orv::swf::Uncompressed u = orv::swf::uncompress(in);
    if (const auto h = orv::swf::parseHeader(u.data)) {
        orv::swf::TagWalker w(u.data, h->tagOffset);
        while (w.next()) {
        }
    }
    orv::swf::extractImages(u.data, QStringLiteral("f"));
    orv::swf::extractSounds(u.data, QStringLiteral("f"));
    orv::swf::unpackCompressed(in);
    return 0;
}
