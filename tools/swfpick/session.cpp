/*
 * Session operations, each reading the file from disk afresh and reporting through the Ui it is
 * given. importFile records the path and signature that the window's later presses rely on.
 * mayDecompress checks that signature, and cZip writes an uncompressed copy. extract can first
 * decompress the loaded file in place; it then asks for an output folder and writes the extracted
 * resources there.
 */
#include "tools/swfpick/session.h"

#include "platform/filewrite.h"
#include "swf/extract.h"
#include "swf/swffile.h"

#include <QFile>

namespace orv::swfpick {

namespace {
// An unopenable file gives empty bytes, so an open failure shows up as the signature refusal in
// importFile and extract.
QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace

bool Session::importFile(const QString &path, Ui &ui)
{
    const QByteArray bytes = readWhole(path);
    // signature_ is updated even for a refused file, while loadedPath_ keeps the last accepted
    // one.
    signature_ = QString::fromLatin1(swf::signatureOf(bytes));
    if (signature_ != QLatin1String("FWS") && signature_ != QLatin1String("CWS")) {
        ui.showMessage(msg::kNotFlash);
        return false;
    }
    loadedPath_ = path;
    return true;
}

bool Session::mayDecompress(Ui &ui)
{
    if (signature_ != QLatin1String("CWS")) {
        ui.showMessage(msg::kNotCompressed);
        return false;
    }
    return true;
}

bool Session::cZip(const QString &source, const QString &target, Ui &ui)
{
    const QByteArray bytes = readWhole(source);
    // Each failed status has its own message and stops before anything is written.
    const swf::Unpacked u = swf::unpackCompressed(bytes);
    switch (u.status) {
    case swf::UnpackStatus::NotCompressed:
        ui.showMessage(msg::kNotCompressed);
        return false;
    case swf::UnpackStatus::OldVersion:
        ui.showMessage(msg::kOldVersion);
        return false;
    case swf::UnpackStatus::Damaged:
        // A short or broken stream: refuse rather than write half a movie.
        ui.showMessage(msg::kDamaged);
        return false;
    case swf::UnpackStatus::Ok:
        break;
    }
    // After a successful unpack the movie counts as uncompressed, so a later mayDecompress
    // refuses.
    signature_ = QStringLiteral("FWS");
    if (!writeFileAtomically(target, u.data)) {
        // The message is the write-failed text directly followed by the target path.
        ui.showMessage(msg::kWriteFailed + target);
        return false;
    }
    return true;
}

void Session::getSavePath(Ui &ui)
{
    QString folder = ui.chooseFolder();
    // Cancelling keeps any earlier folder, so extract then goes ahead with that folder.
    if (folder.isEmpty())
        return;
    // extract joins the folder and the file names by plain concatenation, so /tmp/out becomes
    // /tmp/out/.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    outputFolder_ = folder;
}

bool Session::extract(bool images, Ui &ui)
{
    QByteArray bytes = readWhole(loadedPath_);
    signature_ = QString::fromLatin1(swf::signatureOf(bytes));
    if (signature_ == QLatin1String("CWS")) {
        // The loaded file is replaced on disk by its uncompressed form.
        cZip(loadedPath_, loadedPath_, ui);
        // Re-read so the test below sees what is now on disk: FWS if the in-place decompression
        // worked, otherwise CWS still, which that test refuses.
        bytes = readWhole(loadedPath_);
        signature_ = QString::fromLatin1(swf::signatureOf(bytes));
    }
    if (signature_ != QLatin1String("FWS")) {
        ui.showMessage(images ? msg::kImagesNotSwf : msg::kSoundsNotSwf);
        return false;
    }
    getSavePath(ui);
    if (outputFolder_.isEmpty())
        return false;
    const QString base = swf::resourceBaseName(loadedPath_);
    const auto files = images ? swf::extractImages(bytes, base) : swf::extractSounds(bytes, base);
    for (const auto &f : files) {
        QFile out(outputFolder_ + f.name);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(f.data);
    }
    // True when the extractor produced any file at all.
    return !files.empty();
}

} // namespace orv::swfpick
