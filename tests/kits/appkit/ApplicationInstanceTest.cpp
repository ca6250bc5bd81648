#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/WorkingCopyLock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SilentNameHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

using appkit::Application;

namespace {

using testsupport::PrivateSessionBus;

struct ProbeResult {
  int exitCode = -1;
  std::string out, err;
  double seconds = 0;
};

class ApplicationInstanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(testsupport::makeTempFolder("app-instance-XXXXXX"));
    setenv("XDG_CACHE_HOME", (*root_ + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (*root_ + "/data").c_str(), 1);
    bus_ = new PrivateSessionBus();
    ASSERT_FALSE(bus_->address().empty()) << bus_->error();
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    Application& app = Application::shared();
    ASSERT_TRUE(app.initialize()) << "needs a display";
    std::string error;
    lock_ = appkit::WorkingCopyLock::acquire("", &error).release();
    ASSERT_TRUE(lock_) << error;
    ASSERT_EQ(app.registerInstance({}, &error), Application::Instance::Primary) << error;
    ASSERT_TRUE(app.isUnique());
  }
  static void TearDownTestSuite() {
    delete lock_;
    delete bus_;
    testsupport::removeTree(*root_);
    delete root_;
  }

  // Starts the probe as a second start would, with extra environment entries, and runs this process's main
  // loop (which answers the probe's D-Bus calls) until it ends.
  static ProbeResult runProbe(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                              const std::string& cwd = "") {
    std::vector<gchar*> argv{const_cast<gchar*>(QUELLANE_INSTANCE_PROBE)};
    for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    // The probe's own leaks are not under test.
    envp = g_environ_setenv(envp, "ASAN_OPTIONS", "detect_leaks=0", TRUE);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
    }
    struct Child {
      bool done = false;
      int status = 0;
    } child;
    GPid pid = 0;
    gint out = -1, err = -1;
    ProbeResult r;
    gint64 start = g_get_monotonic_time();
    if (!g_spawn_async_with_pipes(cwd.empty() ? nullptr : cwd.c_str(), argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &pid, nullptr, &out, &err, nullptr)) {
      g_strfreev(envp);
      return r;
    }
    g_strfreev(envp);
    g_child_watch_add(pid, +[](GPid p, gint status, gpointer data) {
      auto* c = static_cast<Child*>(data);
      c->status = status;
      c->done = true;
      g_spawn_close_pid(p);
    }, &child);
    Application::shared().runUntil([&] { return child.done; }, 60 * testsupport::waitScale());
    r.seconds = (g_get_monotonic_time() - start) / 1e6;
    auto drain = [](gint fd) {
      std::string s;
      char buf[512];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
      close(fd);
      return s;
    };
    r.out = drain(out);
    r.err = drain(err);
    if (child.done && WIFEXITED(child.status)) r.exitCode = WEXITSTATUS(child.status);
    return r;
  }

  // A bare connection to the test's bus, for a process that holds the program's name without being the program.
  static GDBusConnection* connectToBus(GError** error) {
    return g_dbus_connection_new_for_address_sync(
        bus_->address().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
  }

  // Asks the bus for the program's name on that connection, never queued: the bus's reply (1 when it is
  // granted), 0 when the bus gave none.
  static guint32 requestName(GDBusConnection* connection) {
    GVariant* answer = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", Application::kApplicationId, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (answer == nullptr) return 0;
    guint32 reply = 0;
    g_variant_get(answer, "(u)", &reply);
    g_variant_unref(answer);
    return reply;
  }

  static std::string* root_;
  static PrivateSessionBus* bus_;
  static appkit::WorkingCopyLock* lock_;
};

std::string* ApplicationInstanceTest::root_ = nullptr;
PrivateSessionBus* ApplicationInstanceTest::bus_ = nullptr;
appkit::WorkingCopyLock* ApplicationInstanceTest::lock_ = nullptr;

TEST_F(ApplicationInstanceTest, ASecondStartHandsItsFilesToTheFirstAndExits) {
  std::vector<std::string> opened;
  int activations = 0;
  Application::shared().setOpenFilesHandler([&](const std::vector<std::string>& f) { opened = f; });
  Application::shared().setActivateHandler([&] { ++activations; });

  // A relative name is the second start's own: it resolves against that process's folder.
  std::string work = *root_ + "/work";
  g_mkdir_with_parents(work.c_str(), 0700);
  ProbeResult r = runProbe({"photo one.png", *root_ + "/b.qvdb"}, {}, work);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Below the 25 s a D-Bus call left unanswered waits: a hang, not a slow start.
  EXPECT_LT(r.seconds, 20 * testsupport::waitScale()) << "a hang, not a slow start";
  EXPECT_EQ(r.out, "handed over\n");
  EXPECT_TRUE(testsupport::waitFor("the files handed over", [&] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<std::string>{work + "/photo one.png", *root_ + "/b.qvdb"}));
  EXPECT_EQ(activations, 0);

  // Without files the first instance is only asked to come to the front.
  opened.clear();
  r = runProbe({});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(testsupport::waitFor("an activation", [&] { return activations > 0; }));
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(opened.empty());
  Application::shared().setOpenFilesHandler(nullptr);
  Application::shared().setActivateHandler(nullptr);
}

TEST_F(ApplicationInstanceTest, WithoutABusASecondStartRunsNonUniqueAndTheLockStopsIt) {
  std::string lockFile = lock_->path();
  auto read = [&] { return testsupport::readFile(lockFile); };
  std::string before = read();
  ProbeResult r = runProbe({*root_ + "/c.png"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + *root_ + "/no-bus"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.err.find("Another Quellane is running"), std::string::npos) << r.err;
  EXPECT_EQ(read(), before);
}

TEST_F(ApplicationInstanceTest, AloneWithoutABusTheStartIsTheFirstButNotUnique) {
  // A caches folder of its own, so the probe is the only holder of its lock.
  ProbeResult r = runProbe({}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + *root_ + "/no-bus",
                                "XDG_CACHE_HOME=" + *root_ + "/other-cache"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "primary unique=0 alone=0\n");
}

// The program lets the name go as its main loop ends: a start made while it finishes takes the name.
TEST_F(ApplicationInstanceTest, ANameLetGoIsTakenByTheNextStart) {
  Application::shared().releaseInstance();
  EXPECT_FALSE(Application::shared().isUnique());
  ProbeResult r = runProbe({}, {"XDG_CACHE_HOME=" + *root_ + "/other-cache"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "primary unique=1 alone=0\n");
}

// The name held by a process that cannot take files (here a bare connection holding it): the start runs on
// its own instead of refusing to start.
TEST_F(ApplicationInstanceTest, AStartTheNamesHolderCannotAnswerRunsOnItsOwn) {
  Application::shared().releaseInstance();
  GError* error = nullptr;
  GDBusConnection* holder = connectToBus(&error);
  ASSERT_TRUE(holder) << (error ? error->message : "");
  ASSERT_EQ(requestName(holder), 1u) << "the name was not free";
  ProbeResult r = runProbe({*root_ + "/d.png"}, {"XDG_CACHE_HOME=" + *root_ + "/third-cache"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "primary unique=0 alone=1\n");
  EXPECT_NE(r.err.find("runs on its own"), std::string::npos) << r.err;
  g_object_unref(holder);
}

// The name held by a process that never answers (stopped, or stuck on its main thread; here one that keeps every
// question unanswered): the start learns so within seconds, not after GLib's 25 s a call, and hands nothing over.
TEST_F(ApplicationInstanceTest, AStartBesideAHolderThatNeverAnswersLearnsSoWithinSeconds) {
  Application::shared().releaseInstance();
  testsupport::SilentNameHolder holder(bus_->address(), Application::kApplicationId, "/org/quellane/Quellane");
  ASSERT_NE(holder.reply(), 0u) << "the name could not be asked for: " << holder.error();

  std::vector<std::string> opened;
  Application::shared().setOpenFilesHandler([&](const std::vector<std::string>& f) { opened = f; });
  ProbeResult r = runProbe({*root_ + "/e.png"}, {"XDG_CACHE_HOME=" + *root_ + "/fourth-cache"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, "holder silent\n");
  EXPECT_LT(r.seconds, 10 * testsupport::waitScale()) << "waited as for an answer";
  EXPECT_TRUE(holder.asked()) << "the holder was never asked";
  EXPECT_TRUE(opened.empty());
  Application::shared().setOpenFilesHandler(nullptr);
}

// The program a process runs, for the words a start uses of the name's holder: this test's own process runs
// itself, another executable does not, and a process that is gone cannot be told apart.
TEST(ApplicationProgram, AProcessRunsThisProgramOnlyFromAnExecutableOfItsName) {
  EXPECT_TRUE(Application::runsThisProgram(getpid()));
  const gchar* argv[] = {"sleep", "30", nullptr};
  GPid other = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &other,
                            nullptr));
  EXPECT_FALSE(Application::runsThisProgram(other));
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  g_spawn_close_pid(other);
  EXPECT_TRUE(Application::runsThisProgram(other));
}

}  // namespace
