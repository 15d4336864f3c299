// What movies keep between runs: shared objects in their files.
#include "flash/player.h"
#include "swfwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv::flash;
using orv::test::SwfWriter;
using avm1::Value;

namespace {

// A player of an empty movie that lies at /games/<file>, with the user's
// data folder in dir.
std::unique_ptr<Player> playerAt(const QString &file)
{
    SwfWriter w(8, 50, 50, 12, 1);
    w.showFrame();
    QString error;
    auto movie = Movie::load(w.fws(), &error);
    movie->url = QStringLiteral("file:///games/") + file;
    return std::make_unique<Player>(movie);
}

Value getLocal(Player &p, const QString &name, const Value &path = Value())
{
    auto &in = p.interpreter();
    const Value ctor = in.get(in.global(), QStringLiteral("SharedObject"));
    return in.callMethod(ctor.o, QStringLiteral("getLocal"), {Value(name), path});
}

QByteArray be32(uint32_t v)
{
    return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xFF) + char((v >> 8) & 0xFF) + char(v & 0xFF);
}

struct DataHome {
    QTemporaryDir dir;
    QByteArray old = qgetenv("XDG_DATA_HOME");
    DataHome() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
    ~DataHome() { old.isEmpty() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", old); }
    QString file(const QString &rest) const { return dir.path() + QStringLiteral("/orvane/SharedObjects/localhost") + rest; }
};

} // namespace

TEST(SharedObjects, KeptInTheirFileAndReadInTheNextRun)
{
    DataHome home;
    {
        auto p = playerAt("run.swf");
        auto &in = p->interpreter();
        const Value so = getLocal(*p, "save");
        ASSERT_EQ(so.type, Value::Obj);
        EXPECT_EQ(getLocal(*p, "save").o, so.o); // asked again: the same object
        const Value data = in.get(so.o, "data");
        in.set(data.o, "score", Value(5.0));
        EXPECT_TRUE(in.toBool(in.callMethod(so.o, "flush", {})));
    }
    // The file as the reference writes it: header, name, AMF0 members.
    const QByteArray member = QByteArray("\x00\x05score\x00\x40\x14\x00\x00\x00\x00\x00\x00\x00", 17);
    const QByteArray body = QByteArray("TCSO\x00\x04\x00\x00\x00\x00\x00\x04save\x00\x00\x00\x00", 20) + member;
    QFile f(home.file("/games/run.swf/save.sol"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x00\xBF", 2) + be32(uint32_t(body.size())) + body);
    f.close();

    // Another run finds it; what is set without a flush is saved as the player closes.
    {
        auto p = playerAt("run.swf");
        auto &in = p->interpreter();
        const Value data = in.get(getLocal(*p, "save").o, "data");
        EXPECT_EQ(in.toNumber(in.get(data.o, "score")), 5.0);
        avm1::ObjectPtr list = in.newArray({Value(QStringLiteral("a")), Value(true), Value::null()});
        in.set(data.o, "list", Value(list));
    }
    {
        auto p = playerAt("run.swf");
        auto &in = p->interpreter();
        const Value data = in.get(getLocal(*p, "save").o, "data");
        const Value list = in.get(data.o, "list");
        ASSERT_EQ(list.type, Value::Obj);
        EXPECT_EQ(in.toString(list), "a,true,null");
    }
}

TEST(SharedObjects, NamesAndPathsStayInsideTheMoviesFolder)
{
    DataHome home;
    auto p = playerAt("deep/game.swf");
    // Refused: characters the reference refuses, escapes, and paths that
    // are not a part of the movie's own address.
    for (const char *name : {"", "a b", "x:y", "../up", "a//b", "it's"})
        EXPECT_EQ(getLocal(*p, name).type, Value::Null) << name;
    EXPECT_EQ(getLocal(*p, "s", Value(QStringLiteral("/other"))).type, Value::Null);
    EXPECT_EQ(getLocal(*p, "s", Value(QStringLiteral("/games/deep/../../etc"))).type, Value::Null);
    // A part of its address is shared with other movies below it.
    const Value so = getLocal(*p, "s", Value(QStringLiteral("/games")));
    ASSERT_EQ(so.type, Value::Obj);
    auto &in = p->interpreter();
    in.set(in.get(so.o, "data").o, "v", Value(1.0));
    EXPECT_TRUE(in.toBool(in.callMethod(so.o, "flush", {})));
    EXPECT_TRUE(QFile::exists(home.file("/games/s.sol")));
}

TEST(SharedObjects, ADamagedFileGivesNothingAndAFailedWriteKeepsTheOldOne)
{
    DataHome home;
    const QString path = home.file("/games/run.swf/save.sol");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\xBF\x00\x00\x00\x30TCSO\x00\x04\x00\x00\x00\x00\x00\x04save\x00\x00\x00\x00\x00\x05score\x03\x00\x01", 38));
    }
    auto p = playerAt("run.swf");
    auto &in = p->interpreter();
    const Value so = getLocal(*p, "save");
    ASSERT_EQ(so.type, Value::Obj);
    EXPECT_TRUE(in.enumerate(in.get(so.o, "data").o).isEmpty());
    // Past the size a site may keep, nothing is written and the old file stays.
    in.set(in.get(so.o, "data").o, "big", Value(QString(200000, QLatin1Char('x'))));
    EXPECT_FALSE(in.toBool(in.callMethod(so.o, "flush", {})));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 38);
}
