// Developer tool: plays the conformance movies through `swfrender trace` and
// compares what they print with the reference player's output.
//
//   conformance [--suite DIR] [--swfrender PATH] [--jobs N] [--floor avm1=N]...
//               [avm1|avm2] [NAME-PATTERN]
//
// Prints, per machine, the tests passed out of those run (tests that replay
// input and tests the suite marks as known failures counted apart) and the
// names of the failing ones; with one test named, the difference line by
// line. Exits 1 when a machine falls under its floor or a movie crashes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The few settings of a test we use, read from its test.toml.
struct Settings {
    // Set from num_frames or num_ticks, and never below 1.
    int frames = 1;
    bool knownFailure = false;
    bool bareNumbers = false;
    // An unset tolerance is not used at all; a set one of 0 still counts.
    std::optional<double> epsilon, maxRelative;
    QStringList numberPatterns;
};

// A TOML string: '...' literal, "..." with escapes.
QString tomlString(const QString &s, int *pos)
{
    // *pos must point at the opening quote. The text runs to the next matching quote, and *pos is
    // left one past it, or one past the end when no closing quote is found.
    QString out;
    const QChar quote = s[*pos];
    int i = *pos + 1;
    for (; i < s.size() && s[i] != quote; ++i) {
        if (quote == QLatin1Char('"') && s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar e = s[++i];
            out += e == QLatin1Char('n') ? QLatin1Char('\n') : e == QLatin1Char('t') ? QLatin1Char('\t') : e;
        } else
            out += s[i];
    }
    *pos = i + 1;
    return out;
}

Settings readSettings(const QString &path)
{
    Settings st;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return st;
    QString section;
    // Each setting is read from its own line; keys outside a section are top-level ones.
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The name between the brackets becomes the section for the following keys.
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Skips lines with no '=', lines beginning with it, and comments.
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Drops a trailing # comment before converting. Text that is not a number gives 0.
        auto number = [&] { return value.section(QLatin1Char('#'), 0, 0).trimmed().toDouble(); };
        if (section.isEmpty()) {
            if (key == QLatin1String("num_frames") || key == QLatin1String("num_ticks"))
                st.frames = std::max(1, int(number()));
            else if (key == QLatin1String("known_failure"))
                st.knownFailure = value.startsWith(QLatin1String("true"));
        } else if (section == QLatin1String("approximations")) {
            if (key == QLatin1String("bare_numbers"))
                st.bareNumbers = value.startsWith(QLatin1String("true"));
            else if (key == QLatin1String("epsilon"))
                st.epsilon = number();
            else if (key == QLatin1String("max_relative"))
                st.maxRelative = number();
            else if (key == QLatin1String("number_patterns")) {
                // Reads each quoted string in the value in turn.
                for (int i = 0; i < value.size(); ++i)
                    if (value[i] == QLatin1Char('"') || value[i] == QLatin1Char('\'')) {
                        st.numberPatterns << tomlString(value, &i);
                        // tomlString leaves i one past the closing quote; stepping back keeps the
                        // loop's ++i from skipping that character.
                        --i;
                    }
            }
        }
    }
    return st;
}

bool numbersClose(double a, double b, const Settings &st)
{
    // Two NaNs count as equal here, which == never gives.
    if (std::isnan(a) && std::isnan(b))
        return true;
    // Also covers equal infinities, whose difference would be NaN.
    if (a == b)
        return true;
    const double diff = std::fabs(a - b);
    // Either tolerance is enough. With epsilon 0.001, 1.0 and 1.0005 differ by 0.0005 and pass.
    // With max_relative 0.01, 100 and 100.5 differ by 0.5, which is within 0.01 × 100.5, and pass.
    if (st.epsilon && diff <= *st.epsilon)
        return true;
    if (st.maxRelative && diff <= *st.maxRelative * std::max(std::fabs(a), std::fabs(b)))
        return true;
    return false;
}

bool parseNumber(const QString &s, double *out)
{
    bool ok = false;
    const QString t = s.trimmed();
    // The literal NaN is taken explicitly, so two NaN lines can match through numbersClose.
    if (t == QLatin1String("NaN")) {
        *out = std::nan("");
        return true;
    }
    *out = t.toDouble(&ok);
    return ok;
}

// Tries, in order: exact equality; then, with bare_numbers, the whole line as one number; then
// each number pattern in turn. A line passes if any one of these accepts it.
bool linesMatch(const QString &want, const QString &got, const Settings &st)
{
    if (want == got)
        return true;
    double a = 0, b = 0;
    if (st.bareNumbers && parseNumber(want, &a) && parseNumber(got, &b))
        return numbersClose(a, b, st);
    for (const QString &pattern : st.numberPatterns) {
        const QRegularExpression re(pattern);
        auto mw = re.globalMatch(want), mg = re.globalMatch(got);
        QString restWant, restGot;
        qsizetype lastW = 0, lastG = 0;
        bool ok = true, any = false;
        // The two lines must give the same number of matches, paired in order.
        while (mw.hasNext() || mg.hasNext()) {
            if (!mw.hasNext() || !mg.hasNext()) {
                ok = false;
                break;
            }
            const auto w = mw.next(), g = mg.next();
            // Paired matches need the same number of groups, and each captured group must parse as
            // a number close to its partner.
            if (w.lastCapturedIndex() != g.lastCapturedIndex()) {
                ok = false;
                break;
            }
            for (int c = 1; c <= w.lastCapturedIndex(); ++c) {
                if (!parseNumber(w.captured(c), &a) || !parseNumber(g.captured(c), &b) || !numbersClose(a, b, st)) {
                    ok = false;
                    break;
                }
            }
            // Collects the text outside the matches; that text must be identical on both sides.
            restWant += want.mid(lastW, w.capturedStart() - lastW);
            restGot += got.mid(lastG, g.capturedStart() - lastG);
            lastW = w.capturedEnd();
            lastG = g.capturedEnd();
            any = true;
        }
        restWant += want.mid(lastW);
        restGot += got.mid(lastG);
        // any requires at least one match, so a pattern that matches nothing cannot accept the
        // line.
        if (ok && any && restWant == restGot)
            return true;
    }
    return false;
}

QStringList outputLines(QString text)
{
    // Carriage returns and surrounding blank lines are ignored. Empty text gives no lines rather
    // than one empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text = text.trimmed();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

struct Test {
    QString machine, name, dir;
    Settings settings;
    bool hasInput = false;
    // Results.
    bool passed = false;
    // Empty when the run ended normally.
    QString problem; // crash or timeout
    QStringList want, got;
};

bool compare(const Test &t)
{
    // Line counts must agree, since lines are paired by position.
    if (t.want.size() != t.got.size())
        return false;
    for (int i = 0; i < t.want.size(); ++i)
        if (!linesMatch(t.want[i], t.got[i], t.settings))
            return false;
    return true;
}

void run(Test &t, const QString &swfrender, int timeoutSeconds)
{
    QStringList args{QStringLiteral("trace"), t.dir + QStringLiteral("/test.swf"), QStringLiteral("--frames"),
                     QString::number(t.settings.frames), QStringLiteral("--timeout"), QString::number(timeoutSeconds)};
    if (t.hasInput)
        args << QStringLiteral("--input") << t.dir + QStringLiteral("/input.json");
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The reference output was recorded in a zone five hours and 45
    // minutes east of Greenwich; dates print in local time.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Kathmandu"));
    p.setProcessEnvironment(env);
    p.start(swfrender, args);
    // Waits ten seconds past the renderer's own timeout before killing it.
    if (!p.waitForFinished((timeoutSeconds + 10) * 1000)) {
        p.kill();
        p.waitForFinished();
        t.problem = QStringLiteral("hung");
    }
    // Standard output is read even after a kill, so partial output still shows in the diff.
    t.got = outputLines(QString::fromUtf8(p.readAllStandardOutput()));
    if (t.problem.isEmpty()) {
        // Exit code 3 is reported as hung, the same as a kill. Any other nonzero code keeps the
        // renderer's error text.
        if (p.exitStatus() == QProcess::CrashExit)
            t.problem = QStringLiteral("crashed");
        else if (p.exitCode() == 3)
            t.problem = QStringLiteral("hung");
        else if (p.exitCode() != 0)
            t.problem = QStringLiteral("failed: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    }
    QFile f(t.dir + QStringLiteral("/output.txt"));
    if (f.open(QIODevice::ReadOnly))
        t.want = outputLines(QString::fromUtf8(f.readAll()));
    // A test passes only when it ran cleanly and every line matches.
    t.passed = t.problem.isEmpty() && compare(t);
}

// Line-by-line difference: "-" the reference's lines we miss, "+" ours.
void printDiff(const Test &t)
{
    const QStringList &a = t.want, &b = t.got;
    const int n = int(a.size()), m = int(b.size());
    // The table holds (n+1)×(m+1) ints, so two 2000-line outputs, exactly 4,000,000, are still
    // compared.
    if (qint64(n) * m > 4'000'000) {
        std::printf("(outputs too long to compare line by line: %d and %d lines)\n", n, m);
        return;
    }
    // lcs[i][j] is the longest run of matching lines common to a from i and b from j, with
    // linesMatch standing in for equality.
    std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            lcs[i][j] = linesMatch(a[i], b[j], t.settings) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    int i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && linesMatch(a[i], b[j], t.settings)) {
            std::printf(" %s\n", a[i++].toUtf8().constData());
            ++j;
        } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j]))
            std::printf("+%s\n", b[j++].toUtf8().constData());
        else
            std::printf("-%s\n", a[i++].toUtf8().constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString suite = QStringLiteral(ORVANE_CONFORMANCE_DIR);
    QString swfrender = QCoreApplication::applicationDirPath() + QStringLiteral("/swfrender");
    // hardware_concurrency may report 0, hence at least one job.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    int timeout = 20;
    std::map<QString, int> floors;
    QStringList machines;
    QString pattern;
    // A flag missing its value reaches the "--" branch and prints the usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("--suite") && more)
            suite = args[++i];
        else if (a == QLatin1String("--swfrender") && more)
            swfrender = args[++i];
        else if (a == QLatin1String("--jobs") && more)
            jobs = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--timeout") && more)
            timeout = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--floor") && more) {
            // A value without exactly one '=' is ignored; a bad number gives a floor of 0.
            const QStringList kv = args[++i].split(QLatin1Char('='));
            if (kv.size() == 2)
                floors[kv[0]] = kv[1].toInt();
        } else if (a == QLatin1String("avm1") || a == QLatin1String("avm2"))
            machines << a;
        else if (a.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "usage: conformance [--suite DIR] [--swfrender PATH] [--jobs N] [--timeout S] "
                                 "[--floor avm1=N] [avm1|avm2] [NAME-PATTERN]\n");
            return 2;
        } else
            pattern = a;
    }
    if (machines.isEmpty())
        machines = {QStringLiteral("avm1"), QStringLiteral("avm2")};
    if (!QDir(suite).exists()) {
        std::fprintf(stderr, "conformance: no suite at %s\n", qPrintable(suite));
        return 77; // the test runner counts this as skipped
    }
    // A plain name matches itself and the names containing it; * and ? work
    // as in file names.
    QRegularExpression match;
    // Wildcards must match the whole name. A plain name is escaped and matches anywhere in a name.
    if (!pattern.isEmpty())
        match = pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'))
                    ? QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                    : QRegularExpression(QRegularExpression::escape(pattern));

    std::vector<Test> tests;
    for (const QString &machine : machines) {
        const QDir dir(suite + QLatin1Char('/') + machine);
        // Tests run in name order within each machine.
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!pattern.isEmpty() && !match.match(name).hasMatch())
                continue;
            Test t;
            t.machine = machine;
            t.name = name;
            t.dir = dir.filePath(name);
            // A test directory is skipped unless it has both the movie and the reference output.
            if (!QFile::exists(t.dir + QStringLiteral("/test.swf")) || !QFile::exists(t.dir + QStringLiteral("/output.txt")))
                continue;
            t.settings = readSettings(t.dir + QStringLiteral("/test.toml"));
            t.hasInput = QFile::exists(t.dir + QStringLiteral("/input.json"));
            tests.push_back(std::move(t));
        }
    }
    // One test named exactly: show it whole.
    if (tests.size() > 1)
        for (const Test &t : tests)
            if (t.name == pattern) {
                // t refers into tests, which the assignment replaces, so it is copied first.
                Test only = t;
                tests = {only};
                break;
            }
    // Each worker takes the next index until none are left. Every test is run by exactly one
    // thread and writes only its own element, so no lock is needed; results are read only after
    // all threads join.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < jobs; ++w)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < tests.size();)
                run(tests[i], swfrender, timeout);
        });
    for (auto &th : pool)
        th.join();

    // A single test prints its verdict and the diff when it fails, and exits with its result.
    if (tests.size() == 1) {
        const Test &t = tests[0];
        std::printf("%s/%s: %s%s\n", qPrintable(t.machine), qPrintable(t.name), t.passed ? "passed" : "FAILED",
                    t.problem.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + t.problem + QLatin1Char(')')));
        if (!t.passed)
            printDiff(t);
        return t.passed ? 0 : 1;
    }
    int status = 0;
    for (const QString &machine : machines) {
        // A known failure is counted as such even when it also replays input.
        int plain = 0, plainPassed = 0, input = 0, inputPassed = 0, known = 0, knownPassed = 0;
        QStringList failing, broken;
        for (const Test &t : tests) {
            if (t.machine != machine)
                continue;
            // Only crashes and hangs are listed as broken; other failures to run only fail the
            // test.
            if (t.problem == QLatin1String("crashed") || t.problem == QLatin1String("hung"))
                broken << t.name + QStringLiteral(" (") + t.problem + QLatin1Char(')');
            if (t.settings.knownFailure) {
                ++known;
                knownPassed += t.passed;
            } else if (t.hasInput) {
                ++input;
                inputPassed += t.passed;
            } else {
                ++plain;
                plainPassed += t.passed;
            }
            if (!t.passed)
                failing << t.name;
        }
        // A machine with no tests prints nothing.
        if (!plain && !input && !known)
            continue;
        // The percentage covers plain tests only, and shows 0 when there are none.
        std::printf("%s: %d/%d passed (%.1f%%); with input %d/%d; known failures %d/%d\n", qPrintable(machine), plainPassed,
                    plain, plain ? 100.0 * plainPassed / plain : 0.0, inputPassed, input, knownPassed, known);
        if (!failing.isEmpty())
            std::printf("  failing: %s\n", qPrintable(failing.join(QLatin1Char(' '))));
        if (!broken.isEmpty()) {
            std::printf("  crashed or hung: %s\n", qPrintable(broken.join(QStringLiteral(", "))));
            status = 1;
        }
        // The floor is a count of plain tests passed, not a percentage: --floor avm1=500 needs 500
        // passes.
        if (const auto f = floors.find(machine); f != floors.end() && plainPassed < f->second) {
            std::printf("  below the floor of %d\n", f->second);
            status = 1;
        }
    }
    // 0 unless a movie crashed or hung, or a machine fell under its floor.
    return status;
}
