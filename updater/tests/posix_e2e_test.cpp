// The Linux updater end to end: the real platform (libcurl with the pinned key,
// libarchive, /proc and signals) against kez_update_server on loopback, with a
// stub client that reports its version. The window runs on the offscreen
// platform, in this process or as the KEZUpdater program itself.
#include <archive.h>
#include <archive_entry.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "posix_platform.h"
#include "signing.h"
#include "updater/check.h"
#include "updater/install.h"
#include "updater/texts.h"
#include "updater_window.h"

using namespace kez::updater;

namespace {

// One entry of a test package. A non-empty linkTarget turns the entry into a symbolic link: its
// data is ignored and its mode is forced to 0777. Otherwise mode applies to a regular file, and
// executable entries pass 0755.
struct ZipEntry {
  QString name;
  QByteArray data;
  int mode = 0644;
  QString linkTarget;  // makes it a symbolic link
};

// Writes the entries to a zip at path through libarchive, then reads the finished file back. The
// caller gets both the file on disk and its bytes, so addRelease can hash exactly what the server
// will send.
QByteArray zipOf(const QList<ZipEntry>& entries, const QString& path) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, QFile::encodeName(path).constData());
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.toUtf8().constData());
    // A link carries its target in the header and has no data, so its size is set to 0 and nothing
    // follows the header.
    if (!e.linkTarget.isEmpty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.linkTarget.toUtf8().constData());
      archive_entry_set_perm(entry, 0777);
      archive_entry_set_size(entry, 0);
      archive_write_header(a, entry);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, e.mode);
      archive_entry_set_size(entry, e.data.size());
      // The size set above must equal the bytes written next, because libarchive writes the header
      // before the data.
      archive_write_header(a, entry);
      archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
    }
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory; only after this is the file complete enough to
  // read back.
  archive_write_close(a);
  archive_write_free(a);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Bytes that do not compress, so that the package keeps its size.
QByteArray noise(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // The fixed seed 17 gives the same padding on each run, so package sizes and digests repeat
  // between runs. fillRange fills size/4 whole words: 1'500'000 bytes is 375'000 words.
  QRandomGenerator generator(17);
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing version file reads as an
// empty version.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so callers can write into folders that do not exist yet. A
// failed open is recorded as a test failure and returns from this helper only.
void writeAll(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

// How a test release is signed.
struct Signing {
  // When this is empty, addRelease uses the real SHA-256 of the zip. When it is set, the same
  // wrong digest goes into both release.json and the signed manifest.
  QString sha256;  // overrides the package's true digest
  // An index for testKey. trustedKeys and settings trust only keys 0 and 1, so a row that passes 2
  // signs with a key the updater refuses.
  int key = 0;     // the test key that signs
  // The expiry written into the signed manifest. The "expired" data row passes a smaller value
  // than this default.
  std::int64_t expires = 2'000'000'000;
  // The signature is made over the untouched text, and only the written manifest has its flag
  // flipped, so the signature no longer matches.
  bool tamper = false;  // the manifest is changed after signing
};

// A running update server together with the pin and port it printed at start. A port of 0 means no
// "listening:" line was read.
struct Server {
  std::unique_ptr<QProcess> process;
  QString pin;
  int port = 0;
};

}  // namespace

// A Qt Test class whose private slots are the test cases. init and cleanup run around each one:
// every case gets a fresh temporary tree, a stub client at 1.0.0+5 and its own server. Cases
// either drive UpdaterWindow in this process or run a copied updater program against the same
// server and stub log.
class PosixEndToEnd : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that cleanup can reset it, which deletes the whole tree between test cases.
  std::unique_ptr<QTemporaryDir> temp_;
  // inst_ is the install root that holds the KEZ folder, releases_ is the folder the server
  // serves, and log_ is where each stub records its events.
  QString inst_, releases_, log_;
  Server server_;
  QStringList boxes_;  // texts of the message boxes that came up, answered at once
  // Polls every 20 ms from init until cleanup, so that a modal message box never blocks a test
  // waiting on the event loop.
  QTimer boxWatcher_;

  // The path of the stub client, fixed when this test is built.
  QString stubBinary() { return QStringLiteral(KEZ_STUB_CLIENT); }

  // A client of the given version, as a package entry list.
  QList<ZipEntry> clientEntries(const QString& version) {
    // The client must stay the first entry, because the "noclient" row of
    // badPackagesInstallNothing removes it with removeFirst.
    return {{"kez_acc", readAll(stubBinary()), 0755}, {"kez_acc.version", (version + "\n").toUtf8()},
            {"share/readme.txt", ("release " + version).toUtf8()}};
  }

  void installClient(const QString& version) {
    // Writes the client straight into place without any updater step, then sets mode 0700 so it
    // can be started.
    writeAll(inst_ + "/KEZ/kez_acc", readAll(stubBinary()));
    QFile::setPermissions(inst_ + "/KEZ/kez_acc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeAll(inst_ + "/KEZ/kez_acc.version", (version + "\n").toUtf8());
  }

  // Trimming drops the trailing newline the version file is written with. The result is empty when
  // the file is absent.
  QString installedVersion() { return QString::fromUtf8(readAll(inst_ + "/KEZ/kez_acc.version")).trimmed(); }

  // A release folder with its manifest signed as scripts/package signs it.
  void addRelease(const QString& version, const QList<ZipEntry>& entries, bool mandatory = false,
                  const Signing& signing = {}) {
    // Each release gets releases_/<version>/ holding kez.zip, release.json, manifest and
    // manifest.sig.
    const QString dir = releases_ + "/" + version;
    QDir().mkpath(dir);
    const QByteArray zip = zipOf(entries, dir + "/kez.zip");
    const QString sha = signing.sha256.isEmpty()
                            ? QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex())
                            : signing.sha256;
    // release.json carries the fields the check reply is built from. mandatory here must agree
    // with the manifest, or the signed text and the reply would differ.
    QJsonObject json{{"version", version},
                     {"sha256", sha},
                     {"notes", QStringLiteral("نسخهٔ ") + version},
                     {"uploadDate", "2024-03-01T10:00:00"},
                     {"releaseDate", "2024-03-02T10:00:00"},
                     {"mandatory", mandatory}};
    writeAll(dir + "/release.json", QJsonDocument(json).toJson());
    // The signed manifest repeats the package size and digest, so a package that differs from the
    // one signed can be refused.
    std::string manifest = kez::updater::testing::manifestText({.version = version.toStdString(),
                                                                 .size = static_cast<std::uint64_t>(zip.size()),
                                                                 .sha256 = sha.toStdString(),
                                                                 .mandatory = mandatory,
                                                                 .expires = signing.expires,
                                                                 .notes = ("نسخهٔ " + version).toStdString()});
    const std::string signature = kez::updater::testing::sign(kez::updater::testing::testKey(signing.key), manifest);
    // Replaces the 11 characters starting at "mandatory=" (the ten-character key plus its
    // one-digit flag) with the opposite flag.
    if (signing.tamper) manifest.replace(manifest.find("mandatory="), 11, mandatory ? "mandatory=0" : "mandatory=1");
    writeAll(dir + "/manifest", QByteArray::fromStdString(manifest));
    writeAll(dir + "/manifest.sig", QByteArray::fromStdString(signature));
  }

  static QString trustedKeys() {
    // Public keys 0 and 1 joined by a comma, the form that both KEZ_UPDATE_KEYS and the ini
    // "keys=" line take. Key 2 stays untrusted.
    return QString::fromStdString(kez::updater::testing::testKey(0).publicHex + "," +
                                  kez::updater::testing::testKey(1).publicHex);
  }

  // The installed updater program, with the environment that points it at the test server.
  QProcessEnvironment updaterEnvironment() {
    // Offscreen lets the updater program build its window with no display. Host, pin and keys
    // point it at the loopback server.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KEZ_UPDATE_HOST", QStringLiteral("127.0.0.1:%1").arg(server_.port));
    env.insert("KEZ_UPDATE_PIN", server_.pin);
    env.insert("KEZ_UPDATE_KEYS", trustedKeys());
    return env;
  }

  Server startServer(const QString& dataDir, const QStringList& extra = {}) {
    Server s;
    // The TLS key is made once, as an administrator would; the server never makes one.
    const QString key = dataDir + "-tls-key.pem";
    if (!QFile::exists(key)) QProcess::execute(QStringLiteral(KEZ_UPDATE_SERVER), {"--create-tls-key", key});
    s.process = std::make_unique<QProcess>();
    s.process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, which the server then reports in its "listening:"
    // line.
    s.process->start(QStringLiteral(KEZ_UPDATE_SERVER),
                     QStringList{"--releases", releases_, "--data", dataDir, "--tls-key", key, "--listen", "127.0.0.1:0"} +
                         extra);
    QByteArray out;
    // Waits at most 100 rounds of 200 ms, about 20 seconds, for the server to report its address.
    for (int i = 0; i < 100 && !out.contains("listening:"); ++i) {
      s.process->waitForReadyRead(200);
      out += s.process->readAllStandardOutput();
    }
    for (const auto& line : out.split('\n')) {
      if (line.startsWith("pin: ")) s.pin = QString::fromLatin1(line.mid(5)).trimmed();
      if (line.startsWith("listening: ")) s.port = line.mid(line.lastIndexOf(':') + 1).trimmed().toInt();
    }
    return s;
  }

  UpdateSettings settings(const Server& s) {
    // The in-process counterpart of updaterEnvironment: one pin and test keys 0 and 1.
    return {"127.0.0.1", static_cast<std::uint16_t>(s.port), {s.pin.toStdString()},
            {kez::updater::testing::testKey(0).publicKey(), kez::updater::testing::testKey(1).publicKey()}};
  }

  QStringList stubLog() {
    // Each stub line reads "<event> <version> <pid>": word 0 is the event and word 2 is the pid,
    // which cleanup and the Later test read. An absent log gives an empty list.
    QStringList lines = QString::fromUtf8(readAll(log_)).split('\n', Qt::SkipEmptyParts);
    return lines;
  }
  bool logHas(const QString& prefix) {
    // A prefix match, so "started" matches any version while "started 1.0.1+0" matches one.
    for (const auto& l : stubLog())
      if (l.startsWith(prefix)) return true;
    return false;
  }

  // startDetached lets the stub outlive this QProcess object. Waiting for its "started" line makes
  // sure a client is running before the updater looks for one. A stubborn stub ignores the close
  // request.
  void startStub(bool stubborn = false) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("KEZ_STUB_LOG", log_);
    if (stubborn) env.insert("KEZ_STUB_STUBBORN", "1");
    p.setProcessEnvironment(env);
    p.setProgram(inst_ + "/KEZ/kez_acc");
    p.setWorkingDirectory(inst_ + "/KEZ");
    QVERIFY(p.startDetached());
    QTRY_VERIFY(logHas("started"));
  }

  // Runs the flow in this process until it asks to quit.
  int runWindow(UpdaterWindow& window, int timeoutMs = 30000) {
    QSignalSpy quit(&window, &UpdaterWindow::quitRequested);
    window.start();
    if (quit.isEmpty()) quit.wait(timeoutMs);
    return quit.isEmpty() ? -1 : quit.first().first().toInt();
  }

  // Finds the label by its object name "status", as the window names it.
  QString status(UpdaterWindow& w) { return w.findChild<QLabel*>("status")->text(); }

  // Columns of the leftmost and rightmost dark pixel drawn by a widget: where its text sits.
  static std::pair<int, int> inkColumns(QWidget* widget) {
    // grab renders the widget as it would be drawn. A pixel with gray below 100 counts as ink.
    const QImage image = widget->grab().toImage();
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // With no dark pixel the result stays {image width, -1}, which fails the edge checks that use
    // it.
    return {left, right};
  }

 private slots:
  void init() {
    temp_ = std::make_unique<QTemporaryDir>();
    inst_ = temp_->path() + "/inst";
    releases_ = temp_->path() + "/releases";
    log_ = temp_->path() + "/stub.log";
    QDir().mkpath(inst_);
    QDir().mkpath(releases_);
    // Set in this process as well, so updater programs started with the system environment pass it
    // on to the clients they start.
    qputenv("KEZ_STUB_LOG", log_.toUtf8());
    boxes_.clear();
    // Connected anew in each init; cleanup's disconnect removes it, so handlers do not pile up
    // across test cases.
    connect(&boxWatcher_, &QTimer::timeout, this, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          boxes_ << box->text();
          // The text is recorded before done(0) closes the box. Tests compare boxes_ with the
          // message they expect.
          box->done(0);
        }
    });
    boxWatcher_.start(20);
    // Every case begins with client 1.0.0+5 installed.
    installClient("1.0.0+5");
    server_ = startServer(temp_->path() + "/data");
    QVERIFY(server_.port > 0);
    // The server prints the pin as 64 hex characters, one SHA-256 digest.
    QCOMPARE(server_.pin.size(), 64);
  }

  void cleanup() {
    boxWatcher_.stop();
    boxWatcher_.disconnect();
    for (const auto& line : stubLog())
      if (line.startsWith("started")) ::kill(line.section(' ', 2, 2).toInt(), SIGKILL);
    server_.process->terminate();
    server_.process->waitForFinished(5000);
    temp_.reset();
  }

  void newerVersionIsOfferedDownloadedAndInstalled() {
    // Slow enough to watch the progress: about a second for the package.
    server_.process->terminate();
    server_.process->waitForFinished();
    server_ = startServer(temp_->path() + "/data", {"--rate", "1500000"});
    QList<ZipEntry> entries = clientEntries("1.0.1+0");
    entries.append(ZipEntry{"share/padding.bin", noise(1'500'000)});
    addRelease("1.0.1.0", entries);
    startStub();

    PosixPlatform platform(inst_.toStdString());
    // The second argument gives the install root and the client's file name inside KEZ.
    UpdaterWindow window(platform, {inst_.toStdString(), "kez_acc"}, settings(server_));
    QSignalSpy quit(&window, &UpdaterWindow::quitRequested);
    window.start();
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), QSize(520, 300));
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window.windowTitle(), QString::fromUtf8(texts::kWindowTitle));
    auto* notes = window.findChild<QPlainTextEdit*>("notes");
    QCOMPARE(notes->toPlainText(), QStringLiteral("نسخهٔ 1.0.1.0"));
    // Short notes and status texts hug the right edge of their boxes.
    const auto [notesLeft, notesRight] = inkColumns(notes->viewport());
    // Both ink columns must lie in the right half of the notes viewport, the rightmost within 20
    // pixels of its edge.
    QVERIFY2(notesRight > notes->viewport()->width() - 20 && notesLeft > notes->viewport()->width() / 2,
             qPrintable(QStringLiteral("notes drawn at %1..%2").arg(notesLeft).arg(notesRight)));
    auto* start = window.findChild<QPushButton*>("start");
    auto* later = window.findChild<QPushButton*>("later");
    QCOMPARE(start->text(), QString::fromUtf8(texts::kStartButton));
    QCOMPARE(later->text(), QString::fromUtf8(texts::kLaterButton));
    // The start button sits at the right, as a right-to-left window places it.
    QVERIFY(start->geometry().left() > later->geometry().left());

    QTest::mouseClick(start, Qt::LeftButton);
    // Once the download starts, Later is disabled, so the download cannot be left halfway through
    // that button.
    QVERIFY(!later->isEnabled());
    QTRY_VERIFY2_WITH_TIMEOUT(status(window).contains(QString::fromUtf8(texts::kProgressSpeed)), qPrintable(status(window)),
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QProgressBar*>("progress")->value() > 0, 10000);
    auto* statusLine = window.findChild<QLabel*>("status");
    // The status line's text ends within 10 pixels of its right edge.
    QVERIFY(inkColumns(statusLine).second > statusLine->width() - 10);
    // KEZ_UPDATER_SCREENSHOT=file.png keeps a picture of the window mid-download.
    if (const QString shot = qEnvironmentVariable("KEZ_UPDATER_SCREENSHOT"); !shot.isEmpty()) {
      QTRY_VERIFY(window.findChild<QProgressBar*>("progress")->value() >= 30);
      QVERIFY(window.grab().save(shot));
    }
    // The flow asks to quit with code 0 only after the install; the check then waits up to 30
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 30000);
    QCOMPARE(quit.first().first().toInt(), 0);
    QCOMPARE(installedVersion(), QStringLiteral("1.0.1+0"));
    QCOMPARE(window.findChild<QProgressBar*>("progress")->value(), 100);
    // The new client is started and the old one was closed. The previous folder is kept as
    // KEZ.bak.
    QTRY_VERIFY(logHas("started 1.0.1+0"));
    QVERIFY(logHas("closed 1.0.0+5"));
    QVERIFY(QFile::exists(inst_ + "/KEZ.bak/kez_acc"));
    // A successful update raises no message box.
    QVERIFY(boxes_.isEmpty());
  }

  void installedVersionStartsTheClientWithoutAWindow() {
    addRelease("1.0.0.5", clientEntries("1.0.0+5"));
    QFile::copy(QStringLiteral(KEZ_UPDATER_BINARY), inst_ + "/KEZUpdater");
    // Settings from the file beside the program.
    writeAll(inst_ + "/KEZUpdater.ini", QStringLiteral("host=127.0.0.1:%1\npin=%2\nkeys=%3\n")
                                            .arg(server_.port)
                                            .arg(server_.pin)
                                            .arg(trustedKeys())
                                            .toUtf8());
    QProcess updater;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    updater.setProcessEnvironment(env);
    // The working folder is elsewhere, so the ini can be found only beside the program.
    updater.setWorkingDirectory(temp_->path());  // another folder: files are found beside the program
    updater.start(inst_ + "/KEZUpdater", {"--silent"});
    QVERIFY(updater.waitForFinished(20000));
    QCOMPARE(updater.exitCode(), 0);
    QTRY_VERIFY(logHas("started 1.0.0+5"));
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
  }

  void mandatoryUpdatesInstallWithoutInputTwiceInARow() {
    QFile::copy(QStringLiteral(KEZ_UPDATER_BINARY), inst_ + "/KEZUpdater");
    // A throwaway release key, made and used the way a publisher does.
    const QString signingKey = temp_->path() + "/release-key.pem";
    QProcess keygen;
    keygen.start(QStringLiteral(KEZ_PACKAGE_SCRIPT), {"--new-signing-key", signingKey});
    QVERIFY(keygen.waitForFinished(30000));
    QCOMPARE(keygen.exitCode(), 0);
    const QString publicKey = QString::fromLatin1(keygen.readAllStandardOutput()).trimmed();
    QCOMPARE(publicKey.size(), 64);
    auto env = updaterEnvironment();
    // Replaces the test keys with the fresh key alone, so only releases signed by the script are
    // accepted.
    env.insert("KEZ_UPDATE_KEYS", publicKey);
    // Two releases in turn. The second run updates over the first, so KEZ.bak then holds 1.0.1+0.
    for (const QString version : {"1.0.1+0", "1.0.2+0"}) {
      // Packaged the way releases are made.
      QProcess package;
      writeAll(temp_->path() + "/build/kez_acc", readAll(stubBinary()));
      QFile::setPermissions(temp_->path() + "/build/kez_acc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      package.start(QStringLiteral(KEZ_PACKAGE_SCRIPT),
                    {"--client", temp_->path() + "/build/kez_acc", "--version", version, "--releases", releases_,
                     "--notes", "اجباری", "--mandatory", "--signing-key", signingKey});
      QVERIFY(package.waitForFinished(30000));
      QCOMPARE(package.exitCode(), 0);

      // A fresh stub each round gives the updater a running client to close, which the "closed"
      // checks after the loop rely on.
      startStub();
      QProcess updater;
      updater.setProcessEnvironment(env);
      updater.start(inst_ + "/KEZUpdater");
      QVERIFY2(updater.waitForFinished(30000), "a mandatory update needs no input");
      QCOMPARE(updater.exitCode(), 0);
      // The version file holds the text passed to the script, with its "+".
      QCOMPARE(installedVersion(), version);
      QTRY_VERIFY(logHas("started " + version));
    }
    QVERIFY(logHas("closed 1.0.0+5"));
    QVERIFY(logHas("closed 1.0.1+0"));
    QCOMPARE(QString::fromUtf8(readAll(inst_ + "/KEZ.bak/kez_acc.version")).trimmed(), QStringLiteral("1.0.1+0"));
  }

  void interruptedSwapIsFinishedAtTheNextStart() {
    // The power went after KEZ moved aside and before the new folder moved in.
    QVERIFY(QDir().rename(inst_ + "/KEZ", inst_ + "/KEZ.bak"));
    zipOf(clientEntries("1.0.1+0"), temp_->path() + "/new.zip");
    PosixPlatform platform(inst_.toStdString());
    // Uses the platform's own extraction, so the update folder matches what a real install leaves
    // behind.
    QVERIFY(platform.expandArchive((temp_->path() + "/new.zip").toStdString(), (inst_ + "/update").toStdString()).ok);
    writeAll(inst_ + "/update.journal", QByteArray::fromStdString(journalText(SwapStep::OldMoved, true)));
    addRelease("1.0.1.0", clientEntries("1.0.1+0"));
    QFile::copy(QStringLiteral(KEZ_UPDATER_BINARY), inst_ + "/KEZUpdater");
    QProcess updater;
    updater.setProcessEnvironment(updaterEnvironment());
    updater.start(inst_ + "/KEZUpdater");
    QVERIFY(updater.waitForFinished(20000));  // the finished swap is the offered version: no window
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(installedVersion(), QStringLiteral("1.0.1+0"));
    QVERIFY(!QFile::exists(inst_ + "/update.journal"));
    QTRY_VERIFY(logHas("started 1.0.1+0"));
  }

  void badPackagesInstallNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong digest") << "digest";
    QTest::newRow("zip-slip entry") << "dotdot";
    QTest::newRow("absolute entry") << "absolute";
    QTest::newRow("link entry") << "link";
    QTest::newRow("no client inside") << "noclient";
    QTest::newRow("client of another version") << "version";
  }
  void badPackagesInstallNothing() {
    QFETCH(QString, kind);
    QList<ZipEntry> entries = clientEntries("1.0.1+0");
    QString sha;
    const QString outside = temp_->path() + "/evil.txt";
    if (kind == "digest") sha = QString(64, 'a');
    if (kind == "version") entries = clientEntries("1.0.2+0");
    if (kind == "dotdot") entries.append(ZipEntry{"../../evil.txt", "x"});
    if (kind == "absolute") entries.append(ZipEntry{outside, "x"});
    if (kind == "link") entries.prepend(ZipEntry{"share", {}, 0777, temp_->path()});
    if (kind == "noclient") entries.removeFirst();
    addRelease("1.0.1.0", entries, false, {.sha256 = sha});
    startStub();

    PosixPlatform platform(inst_.toStdString());
    UpdaterWindow window(platform, {inst_.toStdString(), "kez_acc"}, settings(server_));
    window.start();
    QTest::mouseClick(window.findChild<QPushButton*>("start"), Qt::LeftButton);
    // A digest mismatch is reported as a failed download; every other row fails at install.
    const QString failed = QString::fromUtf8(kind == "digest" ? texts::kDownloadFailed : texts::kInstallFailed);
    QTRY_COMPARE_WITH_TIMEOUT(status(window), failed, 20000);
    // Only rows refused during extraction show the extraction box. The "version" package extracts
    // fine and is refused afterwards.
    if (kind != "digest" && kind != "version")
      QTRY_COMPARE(boxes_, QStringList{QString::fromUtf8(texts::kExpandFailed)});
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
    QVERIFY(!QFile::exists(outside));
    QVERIFY(!QFile::exists(temp_->path() + "/share/readme.txt"));
    // No update folder is left behind after a refusal.
    QVERIFY(!QFile::exists(inst_ + "/update"));
    QVERIFY(!logHas("closed"));  // nothing reached the point of closing the client
    QVERIFY(window.isVisible());
    // Later is enabled again, so the user can leave after the failure.
    QVERIFY(window.findChild<QPushButton*>("later")->isEnabled());
  }

  void truncatedDownloadInstallsNothing() {
    server_.process->terminate();
    server_.process->waitForFinished();
    // 400000 at a 2'000'000-byte package leaves several seconds of sending, enough to shorten the
    // file midway.
    server_ = startServer(temp_->path() + "/data", {"--rate", "400000"});
    QList<ZipEntry> entries = clientEntries("1.0.1+0");
    entries.append(ZipEntry{"share/padding.bin", noise(2'000'000)});
    addRelease("1.0.1.0", entries);
    PosixPlatform platform(inst_.toStdString());
    UpdaterWindow window(platform, {inst_.toStdString(), "kez_acc"}, settings(server_));
    window.start();
    QTest::mouseClick(window.findChild<QPushButton*>("start"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QProgressBar*>("progress")->value() > 0, 10000);
    // The server's file is cut short while it sends: the connection ends early.
    QVERIFY(QFile::resize(releases_ + "/1.0.1.0/kez.zip", 1000));
    QTRY_COMPARE_WITH_TIMEOUT(status(window), QString::fromUtf8(texts::kDownloadFailed), 20000);
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
  }

  void serverWithAnotherKeyIsRefused() {
    addRelease("1.0.1.0", clientEntries("1.0.1+0"));
    // A separate data folder gives the second server its own TLS key, so its pin differs.
    Server other = startServer(temp_->path() + "/other-data");
    QVERIFY(other.pin != server_.pin);
    PosixPlatform platform(inst_.toStdString());
    // The pin of the first server, the address of the other.
    UpdateSettings wrongPin = settings(other);
    // Only the first server's pin is listed while the address is the other server's, so the pin
    // check fails.
    wrongPin.pins = {server_.pin.toStdString()};
    UpdaterWindow window(platform, {inst_.toStdString(), "kez_acc"}, wrongPin);
    QCOMPARE(runWindow(window), 0);
    QCOMPARE(boxes_, QStringList{QString::fromUtf8(texts::kConnectionError)});
    QVERIFY(!window.isVisible());
    // No stub was started in this test, so an empty log shows the updater started no client
    // either.
    QVERIFY(stubLog().isEmpty());  // the client is not started

    // With the other server's key as the backup pin, the same address is accepted.
    UpdateSettings both = settings(other);
    // Any listed pin is accepted, so adding the other server's pin lets the same address through.
    both.pins = {server_.pin.toStdString(), other.pin.toStdString()};
    UpdaterWindow accepted(platform, {inst_.toStdString(), "kez_acc"}, both);
    accepted.start();
    QVERIFY(accepted.isVisible());  // 1.0.1.0 offered
    // This second server is stopped here, because cleanup stops only server_.
    other.process->terminate();
    other.process->waitForFinished();
  }

  void refusedManifestsInstallNothingAndStartTheClient_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("expires");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QString>("acceptedBefore");
    QTest::newRow("signed with an untrusted key") << 2 << qint64(2'000'000'000) << false << QString();
    QTest::newRow("field changed after signing") << 0 << qint64(2'000'000'000) << true << QString();
    QTest::newRow("expired") << 0 << qint64(1'600'000'000) << false << QString();
    QTest::newRow("rollback below an accepted version") << 0 << qint64(2'000'000'000) << false << "1.0.3.0";
  }
  void refusedManifestsInstallNothingAndStartTheClient() {
    QFETCH(int, key);
    QFETCH(qint64, expires);
    QFETCH(bool, tamper);
    QFETCH(QString, acceptedBefore);
    // A mandatory release: accepted, it would install without a click.
    addRelease("1.0.1.0", clientEntries("1.0.1+0"), true, {.key = key, .expires = expires, .tamper = tamper});
    // Each accepted line reads "<public key hex> <version>".
    if (!acceptedBefore.isEmpty())
      writeAll(inst_ + "/KEZUpdater.accepted",
               QString::fromStdString(kez::updater::testing::testKey(key).publicHex + " ").toUtf8() +
                   acceptedBefore.toUtf8() + "\n");
    QFile::copy(QStringLiteral(KEZ_UPDATER_BINARY), inst_ + "/KEZUpdater");
    QProcess updater;
    updater.setProcessEnvironment(updaterEnvironment());
    updater.start(inst_ + "/KEZUpdater");
    QVERIFY(updater.waitForFinished(20000));
    QCOMPARE(updater.exitCode(), 0);
    QTRY_VERIFY(logHas("started 1.0.0+5"));
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
    // Neither a downloaded package in the install root nor a request for it in the server's error
    // output: the refusal came before any download.
    QVERIFY(!QFile::exists(inst_ + "/kez.zip"));
    QVERIFY(!server_.process->readAllStandardError().contains("/kez.zip"));
  }

  void releaseModeIgnoresEnvironmentAndIniOverrides_data() {
    QTest::addColumn<bool>("fromIni");
    QTest::newRow("environment") << false;
    QTest::newRow("ini beside the program") << true;
  }
  void releaseModeIgnoresEnvironmentAndIniOverrides() {
    QFETCH(bool, fromIni);
    addRelease("1.0.1.0", clientEntries("1.0.1+0"), true);
    // A build of the updater in release mode, which this test expects to ignore host, pin and keys
    // from both the environment and the ini.
    QFile::copy(QStringLiteral(KEZ_UPDATER_RELEASE_MODE_BINARY), inst_ + "/KEZUpdater");
    auto env = fromIni ? QProcessEnvironment::systemEnvironment() : updaterEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (fromIni)
      writeAll(inst_ + "/KEZUpdater.ini", QStringLiteral("host=127.0.0.1:%1\npin=%2\nkeys=%3\n")
                                              .arg(server_.port)
                                              .arg(server_.pin)
                                              .arg(trustedKeys())
                                              .toUtf8());
    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.start(inst_ + "/KEZUpdater");
    // Its built-in server does not answer: it shows the connection error and waits for a click.
    updater.waitForFinished(4000);
    updater.kill();
    updater.waitForFinished();
    // No request under /api/sysboot/ reached the test server, so neither override took effect.
    QVERIFY(!server_.process->readAllStandardError().contains("/api/sysboot/"));
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
    QVERIFY(!QFile::exists(inst_ + "/KEZUpdater.accepted"));
    // The installed client still starts.
    startStub();
  }

  void laterClosesAndStartsTheInstalledClient() {
    addRelease("1.0.1.0", clientEntries("1.0.1+0"));
    // A stubborn stub forces Later to end the running client before it starts the installed one.
    startStub(true);  // ignores the close request: it must be ended
    PosixPlatform platform(inst_.toStdString());
    UpdaterWindow window(platform, {inst_.toStdString(), "kez_acc"}, settings(server_));
    QSignalSpy quit(&window, &UpdaterWindow::quitRequested);
    window.start();
    QTest::mouseClick(window.findChild<QPushButton*>("later"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0+5"));
    // Two starts of 1.0.0+5: one from startStub and one from the updater after Later.
    QTRY_COMPARE(stubLog().filter("started 1.0.0+5").size(), 2);
    const int firstPid = stubLog().first().section(' ', 2, 2).toInt();
    // Signal 0 only tests whether the pid exists. A process that has exited but is not yet reaped
    // has no readable exe link, so either result shows the first client ended.
    QVERIFY(::kill(firstPid, 0) != 0 || QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(firstPid)).isEmpty());
  }

  void archiveFlagsRefuseUnsafeEntriesDirectly() {
    // The platform alone, without the flow: nothing lands outside the target.
    PosixPlatform platform;
    const QString zip = temp_->path() + "/slip.zip";
    zipOf({{"ok.txt", "fine"}, {"a/../../escape.txt", "x"}}, zip);
    const auto r = platform.expandArchive(zip.toStdString(), (temp_->path() + "/target").toStdString());
    // One escaping entry fails the whole expansion.
    QVERIFY(!r.ok);
    QVERIFY(!QFile::exists(temp_->path() + "/escape.txt"));
    zipOf({{"kez_acc", "bin", 0755}, {"dir/file.txt", "text"}}, zip);
    QVERIFY(platform.expandArchive(zip.toStdString(), (temp_->path() + "/target2").toStdString()).ok);
    QCOMPARE(readAll(temp_->path() + "/target2/dir/file.txt"), QByteArray("text"));
    // Mode 0755 from the archive survives as an executable file, and the subfolder is created.
    QVERIFY(QFileInfo(temp_->path() + "/target2/kez_acc").isExecutable());
  }

  void pinFormatForCurl() {
    // A 64-character hex pin becomes curl's "sha256//" base64 form. Input of the wrong length, or
    // with a non-hex character, gives an empty string.
    QCOMPARE(QString::fromStdString(curlPinnedKey(std::string(64, '0'))),
             QStringLiteral("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    QVERIFY(curlPinnedKey("abc").empty());
    QVERIFY(curlPinnedKey(std::string(64, 'g')).empty());
  }
};

// QTEST_MAIN makes the application object the widgets need and runs every private slot. The moc
// include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(PosixEndToEnd)
#include "posix_e2e_test.moc"
