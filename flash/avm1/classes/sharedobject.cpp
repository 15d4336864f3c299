// SharedObject: what a movie keeps on the user's machine between runs, in
// files of the reference player's format below the user's data folder, one
// folder for each movie's address.
#include "flash/avm1/amf0.h"
#include "flash/player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace orv::flash::avm1 {

namespace {

// The most a site may keep without asking the user.
constexpr qsizetype kSiteLimit = 100 * 1024;

// Host data on each object that getLocal returns: the .sol path it saves to and the name written
// into the file after the header.
struct Stored : HostData {
    QString file, name;
    ObjectPtr self;
};

// Every object handed out, by file, so that a name asked for again is the
// same object; they are written once more when the player closes.
struct Registry : HostData {
    // Keyed by the full file path, so the same name under another folder is a separate object.
    QHash<QString, ObjectPtr> objects;
    // Reports every registered object to the collector, which keeps each one alive for the final
    // flush even when no script still holds it.
    void visit(const std::function<void(const ObjectPtr &)> &f) const override
    {
        for (const ObjectPtr &o : objects)
            f(o);
    }
};

// The registry is host data on the SharedObject prototype; the result is null when there is no
// prototype or it holds no Registry.
Registry *registryOf(Interpreter &in)
{
    const ObjectPtr proto = in.proto(QStringLiteral("SharedObject"));
    return proto ? proto->hostAs<Registry>() : nullptr;
}

QString baseFolder()
{
    // Root of every file: the platform's writable generic data folder plus a fixed subfolder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane/SharedObjects");
}

// The file's bytes: the header, the name, the encoding and the members.
QByteArray fileBytes(Interpreter &in, const QString &name, const ObjectPtr &data)
{
    QByteArray body("TCSO\x00\x04\x00\x00\x00\x00", 10);
    amf0::writeKey(body, name);
    body.append("\x00\x00\x00\x00", 4); // AMF0
    amf0::writeMembers(in, body, data);
    // The two-byte prefix is followed by the body's length as four bytes, most significant first,
    // with s running 24, 16, 8, 0. Example: a 300-byte body gives 00 00 01 2C.
    QByteArray out("\x00\xBF", 2);
    const uint32_t n = uint32_t(body.size());
    for (int s = 24; s >= 0; s -= 8)
        out += char((n >> s) & 0xFF);
    return out + body;
}

// The members of a file, when it is one of ours and whole.
bool readFile(Interpreter &in, const QString &path, const ObjectPtr &into)
{
    QFile f(path);
    // Oversized files are refused before any read, so at most 64 times the site limit (6400 KiB)
    // is ever loaded.
    if (f.size() > 64 * kSiteLimit || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Needs at least the prefix, the four length bytes and the header mark at offset 6; the length
    // bytes themselves are passed over.
    if (bytes.size() < 16 || !bytes.startsWith(QByteArray("\x00\xBF", 2)) || bytes.mid(6, 4) != "TCSO")
        return false;
    // Offset 16 lies past the six bytes of prefix and length and the ten header bytes; the name
    // read there must be followed by four zero bytes.
    qsizetype pos = 16;
    QString name;
    if (!amf0::readKey(bytes, pos, &name) || pos + 4 > bytes.size() || bytes.mid(pos, 4) != QByteArray(4, '\0'))
        return false;
    // Read into a scratch object first: a damaged file gives nothing.
    const ObjectPtr scratch = in.newObject();
    // The members start just after those zero bytes; on failure the caller's object is left
    // untouched.
    if (!amf0::readMembers(in, bytes, pos + 4, scratch))
        return false;
    // Only after a full read are the members copied onto the caller's data object, replacing
    // same-named ones.
    for (const QString &k : in.enumerate(scratch))
        in.set(into, k, in.get(scratch, k));
    return true;
}

// Saves the object's data to its file. It returns false for an object without Stored, for a
// non-object data, for an over-limit size and for a failed write, and only the last two call
// onStatus. minimum is the space the script asked for, so asking for more than the site limit
// fails even when the data is small.
bool flush(Interpreter &in, const ObjectPtr &so, double minimum = 0)
{
    Stored *s = so ? so->hostAs<Stored>() : nullptr;
    if (!s)
        return false;
    const Value data = in.get(so, QStringLiteral("data"));
    if (data.type != Value::Obj)
        return false;
    // Nothing kept: no file.
    if (in.enumerate(data.o).isEmpty()) {
        // The return value of the removal is ignored; the result is true because nothing remains
        // to keep.
        QFile::remove(s->file);
        return true;
    }
    const QByteArray bytes = fileBytes(in, s->name, data.o);
    // Builds an info object with code and level and passes it to the object's onStatus; it is used
    // only on the failure paths.
    auto status = [&](const char *code, const char *level) {
        ObjectPtr info = in.newObject();
        in.set(info, QStringLiteral("code"), Value(QLatin1String(code)));
        in.set(info, QStringLiteral("level"), Value(QLatin1String(level)));
        in.callMethod(so, QStringLiteral("onStatus"), {Value(info)});
    };
    // Example: 120 KiB of data, or flush(200000) with little data, exceeds 102400 bytes and fails
    // without touching the file.
    if (bytes.size() > kSiteLimit || minimum > kSiteLimit) {
        status("SharedObject.Flush.Failed", "error");
        return false;
    }
    // Written whole or not at all: what was saved before stays on failure.
    QDir().mkpath(QFileInfo(s->file).absolutePath());
    QSaveFile out(s->file);
    // A failed open, a short write or a failed commit leaves the earlier file in place and is
    // reported through onStatus.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        status("SharedObject.Flush.Failed", "error");
        return false;
    }
    return true;
}

// The folder for a movie's objects: its address's path, or a part of it
// the movie names (a prefix of whole folders); empty when refused.
QString folderFor(Interpreter &in, const Value &localPath)
{
    // An empty movie address falls back to /movie.swf, and so does an address whose path part is
    // empty.
    const QString url = in.player().movie().url;
    QString moviePath = url.isEmpty() ? QStringLiteral("/movie.swf") : QUrl(url).path();
    if (moviePath.isEmpty())
        moviePath = QStringLiteral("/movie.swf");
    QString path = moviePath;
    // Example: for a movie at /games/a/movie.swf, "/games" and "/games/a/" are accepted, while
    // "/gam", "/other" and "games" give an empty folder.
    if (!localPath.isNullish()) {
        path = in.toString(localPath);
        if (!path.startsWith(QLatin1Char('/')))
            return {};
        const QString clean = QDir::cleanPath(path);
        if (clean != QLatin1String("/") && moviePath != clean && !moviePath.startsWith(clean + QLatin1Char('/')))
            return {};
        path = clean;
    }
    // Cleaning again collapses the doubled separator between the base folder and the path.
    return QDir::cleanPath(baseFolder() + QStringLiteral("/localhost") + path);
}

// Names may hold slashes for subfolders, but each part must be non-empty and not . or .., and
// spaces, control characters and the listed punctuation are refused. Example: "a/b" passes, but
// "a//b" and "../x" fail.
bool validName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (QStringLiteral(" ~%&\\;:\"',<>?#").contains(c) || c.unicode() < 0x20)
            return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

} // namespace

// Flushes every object handed out; a failure on one does not stop the rest.
void flushSharedObjects(Interpreter &in)
{
    if (Registry *r = registryOf(in))
        for (const ObjectPtr &o : std::as_const(r->objects))
            flush(in, o);
}

// The prototype holds the registry and is added as a root so it stays alive; the constructor does
// nothing, so usable objects come only from getLocal.
ORV_AVM1_INSTALL(SharedObject, 40)
{
    ObjectPtr proto = in.newObject();
    proto->host = std::make_shared<Registry>();
    in.setProto(QStringLiteral("SharedObject"), proto);
    in.addRoot(proto);
    ObjectPtr ctor = in.newFunction([](Interpreter &, const Value &, Args &) { return Value(); }, proto);
    in.define(in.global(), QStringLiteral("SharedObject"), Value(ctor), Attr::DontEnum);
    const uint16_t hidden = Attr::DontEnum | Attr::DontDelete;
    in.defineMethod(ctor, QStringLiteral("getLocal"), [](Interpreter &in, const Value &, Args &a) -> Value {
        // The file is folder/name.sol. A name refused by validName, or a folder refused by
        // folderFor, gives null.
        const QString name = in.toString(a[0]);
        if (a.size() == 0 || !validName(name))
            return Value::null();
        const QString folder = folderFor(in, a[1]);
        if (folder.isEmpty())
            return Value::null();
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".sol");
        Registry *r = registryOf(in);
        if (!r)
            return Value::null();
        // Asking again for the same file returns the object already made, with its data as scripts
        // left it, and does not read it from disk again.
        if (const ObjectPtr known = r->objects.value(file))
            return Value(known);
        ObjectPtr so = in.newObject(in.proto(QStringLiteral("SharedObject")));
        auto stored = std::make_shared<Stored>();
        stored->file = file;
        stored->name = name;
        so->host = stored;
        ObjectPtr data = in.newObject();
        // A missing or damaged file leaves data empty; the result of the read is ignored.
        readFile(in, file, data);
        // data is DontDelete, so scripts cannot delete it from the object.
        in.define(so, QStringLiteral("data"), Value(data), Attr::DontDelete);
        r->objects.insert(file, so);
        return Value(so);
    }, hidden);
    // getRemote always gives null.
    in.defineMethod(ctor, QStringLiteral("getRemote"), [](Interpreter &, const Value &, Args &) { return Value::null(); }, hidden);
    in.defineMethod(proto, QStringLiteral("flush"), [](Interpreter &in, const Value &self, Args &a) -> Value {
        // flush's argument is the number of bytes to ask for; when it is missing, 0 is used.
        if (self.type != Value::Obj || !self.o->hostAs<Stored>())
            return {};
        return Value(flush(in, self.o, a.size() ? in.toNumber(a[0]) : 0));
    }, hidden);
    // clear empties data member by member, keeping the same data object, and then deletes the
    // file.
    in.defineMethod(proto, QStringLiteral("clear"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Stored *s = self.type == Value::Obj ? self.o->hostAs<Stored>() : nullptr;
        if (!s)
            return {};
        const Value data = in.get(self.o, QStringLiteral("data"));
        if (data.type == Value::Obj)
            for (const QString &k : in.enumerate(data.o))
                in.remove(data.o, k);
        QFile::remove(s->file);
        return {};
    }, hidden);
    // getSize counts only the bytes of the encoded members, without the header or name; an object
    // without Stored or a non-object data gives undefined.
    in.defineMethod(proto, QStringLiteral("getSize"), [](Interpreter &in, const Value &self, Args &) -> Value {
        Stored *s = self.type == Value::Obj ? self.o->hostAs<Stored>() : nullptr;
        const Value data = s ? in.get(self.o, QStringLiteral("data")) : Value();
        if (data.type != Value::Obj)
            return {};
        QByteArray members;
        amf0::writeMembers(in, members, data.o);
        return Value(double(members.size()));
    }, hidden);
    // connect, close, send and setFps exist but do nothing and return undefined.
    for (const char *m : {"connect", "close", "send", "setFps"})
        in.defineMethod(proto, QLatin1String(m), [](Interpreter &, const Value &, Args &) { return Value(); }, hidden);
}

} // namespace orv::flash::avm1
