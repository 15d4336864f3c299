// Loader, LoaderInfo, URLLoader and URLRequest: local files beside the
// movie only, read at the start of the next frame.
#include "flash/avm2/display/bitmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QUrl>

namespace orv::flash::avm2 {

namespace {

// 64 MiB is the largest file any load reads. A bigger file counts as an I/O error.
constexpr qint64 kMaxLoadBytes = qint64(64) << 20;

// A LoaderInfo instance keeps all its properties in fields, filled by the loader or by
// makeMovieInfo. references reports each field value along with the dispatcher's own references.
class LoaderInfoObject : public EventDispatcherObject {
public:
    std::map<QString, Value> fields;
    void references(const std::function<void(const Value &)> &visit) const override
    {
        EventDispatcherObject::references(visit);
        for (const auto &[k, v] : fields)
            visit(v);
    }
};

// One load queued by Loader.load or URLLoader.load, handled by finishLoads in a later frame task.
struct PendingLoad {
    Value loader; // kept while its file is on the way
    QString url;
    bool data = false; // a URLLoader's text rather than a Loader's picture
};

// A movie opened by a Loader. Its own Player renders into image, which is the pixel buffer of the
// BitmapData that content shows.
struct LoadedMovie {
    Value content; // the Bitmap showing it
    std::unique_ptr<Player> player;
    std::shared_ptr<QImage> image;
    QTransform view;
};

// Movies loading movies: only so deep, whatever they ask.
thread_local int loadNesting = 0;
// Scope guard that raises loadNesting while a loaded movie's player is built or ticked, so loads
// started inside it see the depth. The destructor lowers the count again, even on an exception.
struct Nested {
    Nested() { ++loadNesting; }
    ~Nested() { --loadNesting; }
};

// Load bookkeeping for one runtime, kept under "loads" in rt.parts by stateOf. hooked records that
// its frame task is installed.
struct LoadState {
    std::vector<PendingLoad> pending;
    std::vector<LoadedMovie> movies;
    bool hooked = false;
};

} // namespace

// The file a local address names, only inside the movie's folder; an
// empty string and the reason when it is refused.
QString Runtime::localFile(const QString &url, QString *refused) const
{
    return Movie::localFile(player.movie().folder, url, refused);
}

namespace {

// Sends an event of class cls with a text field, used for securityError and ioError. It runs
// inside rt.guarded.
void fireText(Runtime &rt, const Value &target, const QString &type, const QString &cls, const QString &text)
{
    rt.guarded([&] {
        Ref<EventObject> e = rt.makeEvent(cls, type);
        e->fields[QStringLiteral("text")] = Value(text);
        rt.dispatch(target, e.get());
    });
}

// Clears the image to transparent, then draws the current frame, so nothing from the previous
// frame remains. A null image is skipped.
void drawLoadedMovie(LoadedMovie &lm)
{
    if (lm.image->isNull())
        return;
    lm.image->fill(Qt::transparent);
    QPainter painter(lm.image.get());
    lm.player->render(painter, lm.view, Quality::High, false);
}

// Returns an empty Value on every refusal: nesting depth of 2 or more, 8 movies already playing,
// bytes that do not parse, or a stage size out of range.
Value startLoadedMovie(Vm &vm, LoadState &st, const QByteArray &bytes, const QString &folder)
{
    if (loadNesting >= 2 || st.movies.size() >= 8)
        return {};
    QString error;
    const auto movie = Movie::load(bytes, &error);
    if (!movie)
        return {};
    const QRectF frame = movie->frameRect();
    // Stage size in whole pixels, rounded up from twips: 11010 twips (550.5 px) gives 551. Each
    // side must be 1 to 8191 and the area at most 16777215, so 4096 by 4096 (16777216) is refused.
    const QSize px(int(std::ceil(frame.width() / 20)), int(std::ceil(frame.height() / 20)));
    if (px.width() < 1 || px.height() < 1 || px.width() > 8191 || px.height() > 8191 || qint64(px.width()) * px.height() > 16777215)
        return {};
    movie->folder = folder;
    QImage picture(px, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const Value data = newBitmapData(vm, std::move(picture));
    auto *bd = data.as<BitmapDataObject>();
    if (!bd)
        return {};
    LoadedMovie lm;
    {
        // The player is built inside Nested, so loads it starts while being built count as nested.
        Nested nested;
        lm.player = std::make_unique<Player>(movie);
    }
    lm.player->drawFromPool = false;
    lm.image = bd->image;
    // Maps stage twips to image pixels: move the frame origin to zero, then scale by 1/20. A frame
    // starting at x = 200 twips puts that point at pixel 0.
    lm.view = QTransform::fromTranslate(-frame.x(), -frame.y()) * QTransform::fromScale(0.05, 0.05);
    drawLoadedMovie(lm);
    st.movies.push_back(std::move(lm));
    return data;
}

// Completes a URLLoader: resolve the path, read at most kMaxLoadBytes, decode it as UTF-8, set
// data, bytesLoaded and bytesTotal, then fire complete. A refused path fires securityError and a
// missing or oversized file fires ioError; neither then fires complete.
void finishDataLoad(Runtime &rt, const PendingLoad &load)
{
    Vm &vm = rt.vm;
    const Value &loader = load.loader;
    QString refused;
    const QString path = rt.localFile(load.url, &refused);
    if (path.isEmpty()) {
        fireText(rt, loader, QStringLiteral("securityError"), QStringLiteral("flash.events::SecurityErrorEvent"),
                 QStringLiteral("Error #2148: cannot load %1: %2.").arg(load.url, refused));
        return;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > kMaxLoadBytes || !file.open(QIODevice::ReadOnly)) {
        fireText(rt, loader, QStringLiteral("ioError"), QStringLiteral("flash.events::IOErrorEvent"),
                 QStringLiteral("Error #2032: Stream Error. URL: %1").arg(load.url));
        return;
    }
    const QByteArray bytes = file.read(kMaxLoadBytes);
    const QString text = QString::fromUtf8(bytes);
    Value data(text);
    rt.guarded([&] {
        // With dataFormat "variables", the text is wrapped in a URLVariables, whose constructor
        // decodes it. Any other format keeps the plain string.
        if (vm.toString(vm.get(loader, QStringLiteral("dataFormat"))) == QLatin1String("variables")) {
            Value arg(text);
            data = vm.constructClass(vm.classByName(QStringLiteral("flash.net::URLVariables")), Args(&arg, 1));
        }
        vm.set(loader, QStringLiteral("data"), data);
        vm.set(loader, QStringLiteral("bytesLoaded"), Value(uint32_t(bytes.size())));
        vm.set(loader, QStringLiteral("bytesTotal"), Value(uint32_t(bytes.size())));
    });
    rt.fire(loader, QStringLiteral("complete"));
}

// The queue is swapped out first, so loads queued by listeners during this pass wait for the next
// frame instead of growing the list being walked.
void finishLoads(Runtime &rt, LoadState &st)
{
    Vm &vm = rt.vm;
    std::vector<PendingLoad> now;
    now.swap(st.pending);
    for (const PendingLoad &load : now) {
        if (load.data) {
            finishDataLoad(rt, load);
            continue;
        }
        auto *loaderNode = load.loader.as<DisplayNode>();
        // A Loader whose node has no clip, or no LoaderInfo, is dropped with no event.
        Clip *holder = loaderNode && loaderNode->display ? loaderNode->display->asClip() : nullptr;
        if (!holder)
            continue;
        const Value infoValue = loaderNode->state[QStringLiteral("contentLoaderInfo")];
        auto *info = infoValue.as<LoaderInfoObject>();
        if (!info)
            continue;
        info->fields[QStringLiteral("url")] = Value(load.url);
        QString refused;
        const QString path = rt.localFile(load.url, &refused);
        if (path.isEmpty()) {
            fireText(rt, infoValue, QStringLiteral("securityError"), QStringLiteral("flash.events::SecurityErrorEvent"),
                     QStringLiteral("Error #2148: cannot load %1: %2.").arg(load.url, refused));
            continue;
        }
        QFile file(path);
        if (!QFileInfo(path).isFile() || file.size() > kMaxLoadBytes || !file.open(QIODevice::ReadOnly)) {
            fireText(rt, infoValue, QStringLiteral("ioError"), QStringLiteral("flash.events::IOErrorEvent"),
                     QStringLiteral("Error #2035: URL Not Found. URL: %1").arg(load.url));
            continue;
        }
        // The size from the header is checked before decoding, so a picture claiming a huge size
        // is never decoded. It then falls through to the movie check.
        const QByteArray bytes = file.read(kMaxLoadBytes);
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        QImage image;
        if (size.isValid() && size.width() <= 8191 && size.height() <= 8191 && qint64(size.width()) * size.height() <= 16777215)
            image = reader.read();
        Value data = image.isNull() ? Value() : newBitmapData(vm, image);
        bool movie = false;
        if (!data.as<BitmapDataObject>()) {
            // A movie plays on its own, its frames drawn into a picture of
            // its stage that the loader shows.
            data = Value();
            // Files starting with one of the three SWF signatures (uncompressed, zlib, LZMA) are
            // tried as movies. Other data that does not decode ends as an unknown-type ioError.
            if (bytes.startsWith("FWS") || bytes.startsWith("CWS") || bytes.startsWith("ZWS")) {
                data = startLoadedMovie(vm, st, bytes, QFileInfo(path).absolutePath());
                movie = data.as<BitmapDataObject>() != nullptr;
            }
        }
        auto *bd = data.as<BitmapDataObject>();
        if (!bd) {
            fireText(rt, infoValue, QStringLiteral("ioError"), QStringLiteral("flash.events::IOErrorEvent"),
                     QStringLiteral("Error #2124: Loaded file is an unknown type. URL: %1").arg(load.url));
            continue;
        }
        Value content;
        rt.guarded([&] { content = vm.constructClass(vm.classByName(QStringLiteral("flash.display::Bitmap")), Args(&data, 1)); });
        // startLoadedMovie appended the new movie, so back() is this one. Storing its Bitmap here
        // lets advanceLoadedMovies drop the movie once the Bitmap has no display object.
        if (movie && !st.movies.empty())
            st.movies.back().content = content;
        if (DisplayObject *shown = Runtime::displayOf(content))
            rt.addChildAt(holder, shown, 1 << 20);
        loaderNode->state[QStringLiteral("content")] = content;
        info->fields[QStringLiteral("content")] = content;
        info->fields[QStringLiteral("width")] = Value(bd->image->width());
        info->fields[QStringLiteral("height")] = Value(bd->image->height());
        info->fields[QStringLiteral("bytesLoaded")] = Value(uint32_t(bytes.size()));
        info->fields[QStringLiteral("bytesTotal")] = Value(uint32_t(bytes.size()));
        // init and then complete both go to the LoaderInfo, not to the Loader.
        rt.fire(infoValue, QStringLiteral("init"));
        rt.fire(infoValue, QStringLiteral("complete"));
    }
}

// Loaded movies move on a frame with the one that loaded them.
void advanceLoadedMovies(LoadState &st)
{
    // Drops movies whose Bitmap no longer has a display object or whose image became null, before
    // ticking the rest.
    std::erase_if(st.movies, [](const LoadedMovie &lm) { return !Runtime::displayOf(lm.content) || lm.image->isNull(); });
    for (LoadedMovie &lm : st.movies) {
        Nested nested;
        lm.player->tick();
        // Each loaded movie's trace output is taken every frame and not used.
        lm.player->takeTraces();
        drawLoadedMovie(lm);
    }
}

// Creates the state on first use and installs one frame task per runtime. Each frame, that task
// advances loaded movies first, then finishes pending loads, so a load queued now completes in a
// later frame task.
LoadState &stateOf(Vm &vm)
{
    Runtime &rt = runtimeOf(vm);
    auto &part = rt.parts[QStringLiteral("loads")];
    if (!part)
        part = std::make_shared<LoadState>();
    LoadState &st = *static_cast<LoadState *>(part.get());
    if (!st.hooked) {
        st.hooked = true;
        Runtime *r = &rt;
        LoadState *state = &st;
        rt.frameTasks.push_back([r, state] {
            LoadState &s = *state;
            if (!s.movies.empty())
                advanceLoadedMovies(s);
            if (!s.pending.empty())
                finishLoads(*r, s);
        });
    }
    return st;
}

// A null or undefined request throws TypeError 2007. The URL is cut to 4096 characters.
QString urlOf(Vm &vm, const Value &request)
{
    if (request.isNullish())
        vm.throwError(QStringLiteral("TypeError"), 2007, {QStringLiteral("request")});
    return vm.toString(vm.get(request, QStringLiteral("url"))).left(4096);
}

LoaderInfoObject *thisInfo(Vm &vm, const Value &self)
{
    return thisAs<LoaderInfoObject>(vm, self, "flash.display.LoaderInfo");
}

void installLoaderInfo(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::LoaderInfo"), QStringLiteral("flash.events::EventDispatcher"));
    b.instances<LoaderInfoObject>();
    // Each listed name gets a getter that reads fields. An unset key gives 0 for the byte counts,
    // null for content and loader, and throws Error 2099 for every other name.
    for (const char *k : {"bytesLoaded", "bytesTotal", "width", "height", "frameRate", "swfVersion", "actionScriptVersion", "contentType",
                          "url", "loaderURL", "parameters", "content", "loader", "sameDomain", "childAllowsParent", "parentAllowsChild",
                          "applicationDomain", "isURLInaccessible", "bytes", "sharedEvents", "uncaughtErrorEvents", "childSandboxBridge",
                          "parentSandboxBridge"}) {
        const QString key = QLatin1String(k);
        b.getter(key, [key](Vm &vm, const Value &self, Args) {
            auto *info = thisInfo(vm, self);
            auto it = info->fields.find(key);
            if (it != info->fields.end())
                return it->second;
            if (key == QLatin1String("bytesLoaded") || key == QLatin1String("bytesTotal"))
                return Value(0);
            if (key == QLatin1String("content") || key == QLatin1String("loader"))
                return Value::null();
            vm.throwError(QStringLiteral("Error"), 2099);
        });
    }
    b.done();
}

void installLoader(Vm &vm)
{
    ClassBuilder b(vm, QStringLiteral("flash.display::Loader"), QStringLiteral("flash.display::DisplayObjectContainer"));
    // Makes sure the node has a clip to hold content, and gives it a fresh LoaderInfo whose loader
    // field points back at it.
    b.ctor([](Vm &vm, const Value &self, Args) {
        auto *n = self.as<DisplayNode>();
        if (!n)
            return Value();
        if (!n->display)
            runtimeOf(vm).newClip(n);
        Ref<Object> li = vm.allocate(vm.classByName(QStringLiteral("flash.display::LoaderInfo")));
        auto *info = static_cast<LoaderInfoObject *>(li.get());
        info->fields[QStringLiteral("loader")] = self;
        info->fields[QStringLiteral("content")] = Value::null();
        n->state[QStringLiteral("contentLoaderInfo")] = Value(li);
        n->state[QStringLiteral("content")] = Value::null();
        return Value();
    });
    b.getter(QStringLiteral("contentLoaderInfo"), [](Vm &vm, const Value &self, Args) {
        return thisAs<DisplayNode>(vm, self, "flash.display.Loader")->state[QStringLiteral("contentLoaderInfo")];
    });
    b.getter(QStringLiteral("content"), [](Vm &vm, const Value &self, Args) {
        return thisAs<DisplayNode>(vm, self, "flash.display.Loader")->state[QStringLiteral("content")];
    });
    b.method(QStringLiteral("load"), [](Vm &vm, const Value &self, Args a) {
        thisAs<DisplayNode>(vm, self, "flash.display.Loader");
        const QString url = urlOf(vm, a[0]);
        LoadState &st = stateOf(vm);
        // At most 64 loads wait at once. Further calls are ignored without an error.
        if (st.pending.size() < 64)
            st.pending.push_back({self, url, false});
        return Value();
    }, 2);
    // Only checks the receiver; it loads nothing.
    b.method(QStringLiteral("loadBytes"), [](Vm &vm, const Value &self, Args) {
        thisAs<DisplayNode>(vm, self, "flash.display.Loader");
        return Value();
    }, 2);
    auto unload = [](Vm &vm, const Value &self, Args) {
        auto *n = thisAs<DisplayNode>(vm, self, "flash.display.Loader");
        if (Clip *c = n->display ? n->display->asClip() : nullptr) {
            // Removes every child of the loader's clip, not only the loaded content.
            for (DisplayObject *k : Runtime::children(c))
                runtimeOf(vm).removeChild(c, k);
            n->state[QStringLiteral("content")] = Value::null();
        }
        return Value();
    };
    b.method(QStringLiteral("unload"), unload);
    b.method(QStringLiteral("unloadAndStop"), unload, 1);
    b.method(QStringLiteral("close"), [](Vm &, const Value &, Args) { return Value(); });
    b.done();
}

void installUrl(Vm &vm)
{
    ClassBuilder r(vm, QStringLiteral("flash.net::URLRequest"));
    r.var(QStringLiteral("url"), Value::null());
    r.var(QStringLiteral("method"), Value(QStringLiteral("GET")));
    r.var(QStringLiteral("data"), Value::null());
    r.var(QStringLiteral("contentType"), Value::null());
    r.var(QStringLiteral("requestHeaders"), Value::null());
    r.ctor([](Vm &vm, const Value &self, Args a) {
        // A missing argument, undefined or null leaves url null. Anything else is converted to a
        // string.
        vm.set(self, QStringLiteral("url"), a.has(0) && !a[0].isUndefined() ? (a[0].isNull() ? Value::null() : Value(vm.toString(a[0]))) : Value::null());
        vm.set(self, QStringLiteral("requestHeaders"), Value(vm.newArray()));
        return Value();
    }, 1);
    r.done();

    ClassBuilder l(vm, QStringLiteral("flash.net::URLLoader"), QStringLiteral("flash.events::EventDispatcher"));
    l.var(QStringLiteral("dataFormat"), Value(QStringLiteral("text")));
    l.var(QStringLiteral("data"));
    l.var(QStringLiteral("bytesLoaded"), Value(0));
    l.var(QStringLiteral("bytesTotal"), Value(0));
    l.ctor([](Vm &vm, const Value &self, Args a) {
        // Passing a request to the constructor starts the load at once.
        if (a[0].isObject())
            vm.callMethod(self, QStringLiteral("load"), a);
        return Value();
    }, 1);
    l.method(QStringLiteral("load"), [](Vm &vm, const Value &self, Args a) {
        const QString url = urlOf(vm, a[0]);
        LoadState &st = stateOf(vm);
        if (st.pending.size() < 64)
            st.pending.push_back({self, url, true});
        return Value();
    }, 1);
    l.method(QStringLiteral("close"), [](Vm &, const Value &, Args) { return Value(); });
    l.done();

    ClassBuilder v(vm, QStringLiteral("flash.net::URLVariables"));
    v.dynamic();
    v.ctor([](Vm &vm, const Value &self, Args a) {
        if (a.has(0) && !a[0].isNullish())
            vm.callMethod(self, QStringLiteral("decode"), a);
        return Value();
    }, 1);
    v.method(QStringLiteral("decode"), [](Vm &vm, const Value &self, Args a) {
        const QString text = argString(vm, a, 0);
        // Parses "a=1&b=x+y%21" by splitting on '&' and skipping empty pairs. The name is the text
        // before the first '=' and the value everything after it, with '+' turned into a space
        // before percent-decoding. That gives a = "1" and b = "x y!", and names are cut to 1024
        // characters.
        for (const QString &pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QString name = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toUtf8());
            QString value = pair.section(QLatin1Char('='), 1);
            value.replace(QLatin1Char('+'), QLatin1Char(' '));
            vm.set(self, name.left(1024), Value(QUrl::fromPercentEncoding(value.toUtf8())));
        }
        return Value();
    }, 1);
    v.method(QStringLiteral("toString"), [](Vm &vm, const Value &self, Args) {
        QStringList parts;
        Object *o = self.asObject();
        // Joins each dynamic property as a percent-encoded name=value, separated by '&', in the
        // order of the object's dynamic table.
        if (o && o->dyn)
            for (int i = o->dyn->next(0); i >= 0; i = o->dyn->next(i + 1))
                parts << QString::fromLatin1(QUrl::toPercentEncoding(o->dyn->at(i).key)) + QLatin1Char('=')
                             + QString::fromLatin1(QUrl::toPercentEncoding(vm.toString(o->dyn->at(i).value)));
        return Value(parts.join(QLatin1Char('&')));
    });
    v.done();
}

} // namespace

// LoaderInfo for the main movie: byte counts are the loaded size, width and height are the stage
// size in whole pixels (twips / 20, rounded), url and loaderURL are the movie's address, and
// content is its root timeline.
Ref<Object> makeMovieInfo(Runtime &rt)
{
    Vm &vm = rt.vm;
    Ref<Object> li = vm.allocate(vm.classByName(QStringLiteral("flash.display::LoaderInfo")));
    auto *info = static_cast<LoaderInfoObject *>(li.get());
    const Movie &movie = rt.player.movie();
    const double bytes = double(movie.loadedBytes());
    const QRectF frame = movie.frameRect();
    info->fields = {{QStringLiteral("bytesLoaded"), Value::fromDouble(bytes)},
                    {QStringLiteral("bytesTotal"), Value::fromDouble(bytes)},
                    {QStringLiteral("width"), Value::fromDouble(std::round(frame.width() / 20))},
                    {QStringLiteral("height"), Value::fromDouble(std::round(frame.height() / 20))},
                    {QStringLiteral("frameRate"), Value(movie.header.frameRate)},
                    {QStringLiteral("swfVersion"), Value(movie.version())},
                    {QStringLiteral("actionScriptVersion"), Value(3)},
                    {QStringLiteral("contentType"), Value(QStringLiteral("application/x-shockwave-flash"))},
                    {QStringLiteral("url"), Value(vm.swfUrl)},
                    {QStringLiteral("loaderURL"), Value(vm.swfUrl)},
                    {QStringLiteral("parameters"), Value(vm.newObject())},
                    {QStringLiteral("content"), Value(rt.nodeFor(&rt.player.root()))},
                    {QStringLiteral("loader"), Value::null()},
                    {QStringLiteral("sameDomain"), Value(true)},
                    {QStringLiteral("childAllowsParent"), Value(true)},
                    {QStringLiteral("parentAllowsChild"), Value(true)}};
    return li;
}

AVM2_REGISTER("flash.display::LoaderInfo", installLoaderInfo);
AVM2_REGISTER("flash.display::Loader", installLoader);
AVM2_REGISTER("flash.net::URLRequest flash.net::URLLoader flash.net::URLVariables", installUrl);

} // namespace orv::flash::avm2
