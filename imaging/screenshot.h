#pragma once
// The rules of the screenshot dialog and of segment capture, apart from
// their windows.
#include <QString>
#include <QStringList>
#include <vector>

namespace orv {

namespace ScreenshotRules {
// "Screenshot00" ... "Screenshot99": the first without a file of that name
// and extension (".BMP", ".jpg", ".gif"; any case) in the folder. With all
// hundred taken, `current` stays.
QString proposeName(const QString &folder, const QString &extension, const QString &current);
// A name the user typed is kept when the format changes.
inline bool isProposed(const QString &name)
{
    return name.startsWith(QLatin1String("Screenshot"));
}
// The file for a name in a folder: the existing file whatever its case,
// else folder/name+extension.
QString pathFor(const QString &folder, const QString &name, const QString &extension);
QString overwriteQuestion(const QString &shownPath);
// Characters no file name may hold here, or a name that is all dots.
bool isValidName(const QString &name);
} // namespace ScreenshotRules

// The JPEG settings word and its controls.
namespace JpegSettingsWord {
constexpr quint32 kInitial = 818; // quality 50, chroma halved both ways
inline int quality(quint32 w) { return int(w & 0xFF); }
inline bool halfH(quint32 w) { return w & 0x100; }
inline bool halfV(quint32 w) { return w & 0x200; }
inline bool grey(quint32 w) { return w & 0x400; }
quint32 make(int quality, bool halfH, bool halfV, bool grey);
// "YUV 411" both halved, "YUV 422" one, "YUV 111" none.
QString samplingLabel(bool halfH, bool halfV);
} // namespace JpegSettingsWord

namespace SegmentRules {
// The frames to visit: A to B every N (N = 0 is every frame); B below A
// (compared as six-digit text) becomes A.
std::vector<int> frameList(int a, int b, int n);
constexpr int kAskAbove = 300;
QString tooLongQuestion(int frames);
// The movie's file name without folder and its last four characters.
QString baseName(const QString &moviePath);
// base + counter as three digits + ".BMP".
QString fileName(const QString &base, int counter);
// A frame's place on the track (twips) and back.
int markerLeft(int frame, int total);
int frameAt(int twips, int total);
QString finishedMessage(int count, const QString &programFolder);
QString abandonedMessage(int count, const QString &programFolder);
} // namespace SegmentRules

} // namespace orv
