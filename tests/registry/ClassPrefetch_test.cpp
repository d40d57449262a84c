// The class table read ahead on a worker: a pick answers from it exactly
// as the live scan does, never from a stale table, and the worker stops
// promptly and only ever calls back from its own thread.
#include "registry/ClassPrefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "project/ToolChoice.h"
#include "registry/CaseFold.h"
#include "registry/ClassCatalogue.h"
#include "registry/ClassMatchMessages.h"
#include "tests/support/FakeLauncher.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeRegistry.h"
#include "tests/support/FakeWatch.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowPick.h"

namespace vantrel {
namespace {

using test::Asked;

// A pick that finds no class asks exactly this. Comparing the whole list of questions with
// {kOffer} shows that the offer was made and that nothing else was asked.
const Asked kOffer = test::yesNoBox(kMsgDllNotFound, kTitleAddToRegistry);
constexpr Platform k64on64{Bits::X64, Bits::X64};

// What a pick ends with: the fields it filled and everything it asked.
struct Outcome {
    std::string className, clsid, server;
    std::vector<Asked> asked;
    int enabled = 0;
    // The questions and the enable count are compared along with the fields, so a table pick that
    // ends on the right class but asks one question more than the live scan still counts as
    // different.
    bool operator==(const Outcome& o) const {
        return className == o.className && clsid == o.clsid && server == o.server &&
               asked == o.asked && enabled == o.enabled;
    }
};

// GoogleTest prints a failed comparison through this operator. The questions appear only as a
// count, so two outcomes that differ just in a question's wording print alike.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{" << o.className << ", " << o.clsid << ", " << o.server << ", " << o.asked.size()
              << " asked, enabled " << o.enabled << "}";
}

// One registry, a live catalogue and one that answers from the table.
class PrefetchTest : public ::testing::Test {
protected:
    // The registry is given the watch's address so that its changes can be reported there. Members
    // are built in declaration order, so watch_ must stay declared above registry_.
    explicit PrefetchTest(Platform platform = k64on64)
        : platform_(platform), registry_(platform, &watch_) {
        launcher_.platformSeen = platform;
    }

    // Builds the table and starts its worker on the first call only. Classes a test adds before
    // its first prefetched pick are therefore in place when the read begins, while later picks get
    // the same table and meet whatever has changed since.
    ClassPrefetch& table() {
        if (!table_) {
            // The notice comes from the worker thread, not from the test's, which is why the
            // counter is atomic.
            table_ = std::make_unique<ClassPrefetch>(registry_, watch_, classViews(platform_),
                                                     [this] { ++notices_; });
            table_->start();
        }
        return *table_;
    }
    // A pick of the DLL, answering No to the registration offer.
    Outcome pick(const std::string& dll, Bits bits, bool prefetched, TableWait wait = {}) {
        // The prompt, catalogue and project are new for every pick. Only the registry, the
        // launcher and the table carry over, so a difference between two picks comes from one of
        // those.
        test::ScriptedPrompt prompt;
        prompt.answer({Answer::No});
        ClassCatalogue catalogue(registry_, launcher_, asciiCaseRules());
        // The only branch between the two kinds of pick: one attaches the table, the other reads
        // the class list on this thread. All the rest is shared, so their outcomes can be compared
        // directly.
        if (prefetched)
            catalogue.usePrefetch(&table(), std::move(wait));
        else
            catalogue.readClassList();
        AddinProject project;
        project.dllPath = dll;
        project.dllBits = bits;
        project.declaration = declaration_;
        Outcome outcome;
        // The lambda that returns true reports the window as still open. The other one counts how
        // often the window is told to enable its controls.
        test::pickAsTheWindow(
            catalogue, project, prompt, [&] { ++outcome.enabled; }, [] { return true; });
        outcome.className = project.className;
        outcome.clsid = project.clsid;
        outcome.server = project.serverPath;
        outcome.asked = prompt.asked;
        return outcome;
    }
    // The live scan serves as the reference. The first call in a test also starts the table,
    // because the prefetched pick is what asks for it.
    void expectSameAsLive(const std::string& dll, Bits bits = Bits::Unknown) {
        const Outcome live = pick(dll, bits, false);
        EXPECT_EQ(pick(dll, bits, true), live) << dll;
    }

    const Platform platform_;
    test::FakeWatch watch_;
    test::FakeRegistry registry_;
    test::FakeLauncher launcher_;
    std::atomic<int> notices_{0};
    // Declared after the registry, the watch and the counter, so it is destroyed before them and
    // its worker does not outlive what it reads and calls.
    std::unique_ptr<ClassPrefetch> table_;
    AddinDeclaration declaration_;  // what every picked DLL declares itself
};

TEST_F(PrefetchTest, APickAnswersAsTheLiveScanOverEveryKindOfRegistry) {
    // A class without a CLSID has no server to look up. Together with No.Server below, it checks
    // that incomplete entries are passed over alike by both scans.
    registry_.addClass("No.Clsid", "", "");
    registry_.addClass("Other", "{0}", "C:\\Other\\other.dll");
    registry_.addClass("Local", "{1}", "\"C:\\Dev\\SERVER.exe\" /automation", "LocalServer32");
    registry_.addClass("First", "{2}", "C:\\Dev\\Addin.dll");
    // This path contains the whole of First's path, so a search for C:\Dev\Addin.dll by
    // containment fits both classes, and the order of the list decides.
    registry_.addClass("Second", "{3}", "D:\\Copy\\C:\\Dev\\Addin.dll");
    registry_.addClass("Net", "{4}", "mscoree.dll");
    // For this class the server value names only mscoree.dll. The add-in's own file is found
    // through CodeBase alone, a URL whose %20 and forward slashes must be turned into a path
    // before C:\NET ADDIN\Net.dll can match.
    registry_.setValue("CLSID\\{4}\\InProcServer32|CodeBase", "file:///C:/Net%20Addin/Net.dll");
    registry_.addClass("Only32", "{5}", "C:\\Bits\\Only32.dll", "InProcServer32", "32");
    registry_.addClass("Only64", "{6}", "C:\\Bits\\Only64.dll", "InProcServer32", "64");
    registry_.addClass("No.Server", "{7}", "");

    struct Case {
        const char* dll;
        Bits bits;
    };
    const Case cases[] = {
        {"c:\\dev\\ADDIN.DLL", Bits::Unknown},   // letter case; the first of two wins
        {"Dev\\Addin", Bits::X64},               // containment
        {"C:\\Dev\\server.EXE", Bits::Unknown},  // a local server
        {"C:\\NET ADDIN\\Net.dll", Bits::X64},   // a .NET class's CodeBase
        {"C:\\Bits\\Only32.dll", Bits::X86},     // in the DLL's view only
        {"C:\\Bits\\Only32.dll", Bits::X64},     // not in the DLL's view
        {"C:\\Bits\\Only64.dll", Bits::X64},
        {"C:\\Bits\\Only64.dll", Bits::X86},
        {"C:\\Nowhere\\Gone.dll", Bits::Unknown},  // in neither view
        {"CLSID", Bits::Unknown},                  // every description says it
    };
    for (const Case& c : cases) expectSameAsLive(c.dll, c.bits);
    // Comparing with the live scan alone would also pass if both were wrong in the same way, so
    // one hit and one miss are pinned to fixed answers.
    EXPECT_EQ(pick("C:\\Bits\\Only32.dll", Bits::X86, true).className, "Only32");
    EXPECT_EQ(pick("C:\\Nowhere\\Gone.dll", Bits::X64, true).asked, std::vector<Asked>{kOffer});
}

TEST_F(PrefetchTest, TheDllsOwnClassIsTakenAsByTheLiveScan) {
    const std::string own = "{7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9}";
    registry_.addClass("Same", own, "C:\\Same\\Same.dll");
    registry_.addClass("Stale", "{1}", "C:\\Stale\\Stale.dll");
    // Every DLL picked from here on declares this class and CLSID. The three paths cover a
    // registration under the same CLSID, one under a different CLSID, and none at all.
    declaration_ = {"Own.Class", own, DeclarationSource::EmbeddedManifest, false};
    for (const char* dll : {"C:\\Same\\Same.dll", "C:\\Stale\\Stale.dll", "C:\\New\\New.dll"})
        expectSameAsLive(dll, Bits::X64);
    // The registered name wins over the declared Own.Class when the CLSIDs agree.
    EXPECT_EQ(pick("C:\\Same\\Same.dll", Bits::X64, true).className, "Same");
    const Outcome stale = pick("C:\\Stale\\Stale.dll", Bits::X64, true);
    EXPECT_EQ(stale.className, "Own.Class");
    // The registry has {1} for this DLL while the DLL declares another CLSID. The declaration is
    // taken, and the user gets a message naming both instead of the offer to register.
    EXPECT_EQ(stale.asked, std::vector<Asked>{test::okBox(staleRegistrationMessage("{1}", own))});
    const Outcome fresh = pick("C:\\New\\New.dll", Bits::X64, true);
    EXPECT_EQ(fresh.server, "C:\\New\\New.dll");
    // With no registration to contradict it, the declaration fills in the pick by itself and even
    // the offer is left out.
    EXPECT_TRUE(fresh.asked.empty());
}

class PrefetchOn32BitWindows : public PrefetchTest {
protected:
    PrefetchOn32BitWindows() : PrefetchTest(test::kPlatform32on32) {}
};

TEST_F(PrefetchOn32BitWindows, OneViewServesEveryBitness) {
    registry_.addClass("A", "{1}", "C:\\A\\a.dll");
    // X64 is included although such a system cannot load a 64-bit DLL: the lookup must still
    // answer as the live scan does, not look for a view that is absent here.
    for (Bits bits : {Bits::Unknown, Bits::X86, Bits::X64}) expectSameAsLive("c:\\a\\A.DLL", bits);
}

TEST_F(PrefetchTest, AClassAddedOrRemovedAfterTheTableWasReadIsSeenByTheNextPick) {
    registry_.addClass("Before", "{1}", "C:\\Before.dll");
    // This pick starts the table while Later does not exist yet. The next pick can find Later only
    // if the table is read again or passed over.
    EXPECT_EQ(pick("C:\\Later.dll", Bits::X64, true).asked, std::vector<Asked>{kOffer});

    registry_.addClass("Later", "{2}", "C:\\Later.dll");
    EXPECT_EQ(pick("C:\\Later.dll", Bits::X64, true).className, "Later");

    // The opposite direction: a class the table has already listed must stop matching once it is
    // gone.
    registry_.remove("Later");
    EXPECT_EQ(pick("C:\\Later.dll", Bits::X64, true).asked, std::vector<Asked>{kOffer});
}

TEST_F(PrefetchTest, AChangeJustBeforeThePickIsAnsweredAsTheLiveScanAnswersIt) {
    const std::string dll = "C:\\Pick\\Addin.dll";
    struct Case {
        const char* what;
        std::function<void(test::FakeRegistry&)> change;
        bool mayWait;  // false: the watch says nothing, as for Local Settings
    };
    const Case cases[] = {
        {"a class added before the winner",
         [&](test::FakeRegistry& r) {
             // Early has the same server as Winner but comes first. Reading Winner again would
             // still confirm it, so checking the hit is not enough here: the pick has to learn
             // that the list itself changed.
             r.addClass("Early", "{9}", dll, "InProcServer32", "", true, true);
         },
         true},
        {"the winner's server changed",
         [](test::FakeRegistry& r) {
             // Winner no longer matches, but After still has the same path, so the right answer
             // moves on to {3} instead of becoming a miss.
             r.setValue("CLSID\\{2}\\InProcServer32", "C:\\Moved\\Addin.dll");
         },
         true},
        {"the winner removed", [](test::FakeRegistry& r) { r.remove("Winner"); }, true},
        {"a value no description reads",
         [](test::FakeRegistry& r) {
             r.setValue("Local Settings\\Software\\Bags|ItemPos0", "1", "", false);
         },
         false},
        {"the winner's server changed in the 32-bit view",
         [](test::FakeRegistry& r) {
             r.setValue("CLSID\\{2}\\InProcServer32", "C:\\Moved\\Addin.dll", "32", true);
         },
         true},
        {"a class added before the winner in the 64-bit view",
         [&](test::FakeRegistry& r) {
             r.addClass("Early", "{9}", dll, "InProcServer32", "64", true, true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own watch and registry, so one case's change cannot reach the next.
        test::FakeWatch watch;
        test::FakeRegistry registry(platform_, &watch);
        registry.addClass("Before", "{1}", "C:\\Other\\Addin.dll");
        registry.addClass("Winner", "{2}", dll);
        registry.addClass("After", "{3}", dll);
        ClassPrefetch prefetch(registry, watch, classViews(platform_), nullptr);
        prefetch.start();
        // Every view must be complete before the change is made. Otherwise the first read could
        // pick the change up by itself and the case would prove nothing. The wait may end before
        // the view is ready, hence the loop.
        for (RegView view : classViews(platform_))
            while (!prefetch.ready(view)) prefetch.waitForTable(10);

        c.change(registry);
        // Both bitnesses are picked after each change, as some of the changes touch only one view
        // and each pick must be answered from the right one.
        for (Bits bits : {Bits::X64, Bits::X86}) {
            // Without a table this is the live scan, and the waited pointer is not touched, so
            // null may be passed for both. With a table, the first callback waits a little and
            // returns true to go on, and the second records that the pick announced a wait.
            const auto pickIn = [&](ClassPrefetch* table, bool* waited) {
                test::ScriptedPrompt prompt;
                prompt.answer({Answer::No});
                ClassCatalogue catalogue(registry, launcher_, asciiCaseRules());
                if (table)
                    catalogue.usePrefetch(table, TableWait{[table] {
                                                               table->waitForTable(10);
                                                               return true;
                                                           },
                                                           [waited](bool on) {
                                                               if (on) *waited = true;
                                                           }});
                else
                    catalogue.readClassList();
                AddinProject project;
                project.dllPath = dll;
                project.dllBits = bits;
                test::pickAsTheWindow(
                    catalogue, project, prompt, [] {}, [] { return true; });
                return std::make_pair(project.className, prompt.asked);
            };
            bool waited = false;
            const auto fromTable = pickIn(&prefetch, &waited);
            EXPECT_EQ(fromTable, pickIn(nullptr, nullptr)) << (bits == Bits::X64 ? "64" : "32");
            // A change the watch does not report leaves the table valid, so the pick must answer
            // at once. For the other cases waiting is allowed but not required, so nothing is
            // checked.
            if (!c.mayWait) {
                EXPECT_FALSE(waited);
            }
        }
        prefetch.stop();
    }
}

TEST_F(PrefetchTest, AHitIsReadAgainSoAChangeTheWatchMissedIsNotShown) {
    registry_.addClass("Moved", "{1}", "C:\\Old\\Addin.dll");
    registry_.addClass("Later", "{2}", "C:\\Other\\Addin.dll");
    ASSERT_EQ(pick("C:\\Old\\Addin.dll", Bits::X64, true).className, "Moved");

    // The table still says C:\Old; the registry no longer does.
    registry_.setValue("CLSID\\{1}\\InProcServer32", "C:\\New\\Addin.dll", "", false);
    // The last argument keeps both changes from the watch. The table still has {1} at C:\Old and
    // {2} at C:\Other, while the registry now has {1} at C:\New and {2} at C:\Old. Dropping the
    // outdated hit alone would end in a miss; finding Later takes a fresh look at the registry.
    registry_.setValue("CLSID\\{2}\\InProcServer32", "C:\\Old\\Addin.dll", "", false);
    const Outcome outcome = pick("C:\\Old\\Addin.dll", Bits::X64, true);
    EXPECT_EQ(outcome.className, "Later");
    EXPECT_EQ(outcome.server, "C:\\Old\\Addin.dll");
}

TEST_F(PrefetchTest, TheRescanAfterARegistrationReadsTheTableAgain) {
    registry_.addClass("Before", "{1}", "C:\\Before.dll");
    // Registered behind the watch's back: the rescan must not depend on it.
    launcher_.whileRunning = [this] {
        registry_.addClass("Fresh", "{2}", "C:\\Fresh.dll", "InProcServer32", "", false);
    };
    test::ScriptedPrompt prompt;
    prompt.answer({Answer::Yes});
    ClassCatalogue catalogue(registry_, launcher_, asciiCaseRules());
    // The empty wait has no callbacks, so this pick also shows that the table can be used without
    // them.
    catalogue.usePrefetch(&table(), {});
    AddinProject project;
    project.dllPath = "C:\\Fresh.dll";
    int enabled = 0;
    test::pickAsTheWindow(
        catalogue, project, prompt, [&] { ++enabled; }, [] { return true; });
    EXPECT_EQ(project.className, "Fresh");
    EXPECT_EQ(project.clsid, "{2}");
    EXPECT_EQ(launcher_.runs.size(), 1u);
    EXPECT_EQ(enabled, 2);  // after the match and after the Yes
}

TEST_F(PrefetchTest, APickWaitsForTheTableWithTheWindowAnsweringAndSaysSo) {
    for (int i = 0; i < 200; ++i)
        registry_.addClass("Class" + std::to_string(i), "{" + std::to_string(i) + "}",
                           "C:\\S\\" + std::to_string(i) + ".dll");
    // Slow enough that the pick comes before the table even where a sleep
    // shorter than a millisecond returns at once.
    registry_.slowDown(std::chrono::milliseconds(1));
    std::vector<bool> looking;
    int waits = 0;
    // Each call of the first callback stands for one round of the window's waiting, and returning
    // true lets the pick go on. The table already exists by then, so table() inside it only
    // fetches it.
    const Outcome outcome = pick("C:\\S\\199.dll", Bits::X64, true,
                                 TableWait{[&] {
                                               ++waits;
                                               table().waitForTable(20);
                                               return true;
                                           },
                                           [&](bool on) { looking.push_back(on); }});
    EXPECT_EQ(outcome.className, "Class199");
    EXPECT_GT(waits, 0);
    // However many rounds the wait takes, the window is told once that it has begun and once that
    // it is over.
    EXPECT_EQ(looking, (std::vector<bool>{true, false}));
}

// The window lets its events run while a pick waits for the table, so the
// user may pick another DLL meanwhile: each pick keeps its own view.
TEST_F(PrefetchTest, ASecondPickWhileTheFirstWaitsKeepsEachPicksOwnView) {
    registry_.addClass("Only32", "{5}", "C:\\Bits\\Only32.dll", "InProcServer32", "32");
    registry_.addClass("Only64", "{6}", "C:\\Bits\\Only64.dll", "InProcServer32", "64");
    // These fillers keep the worker busy so that the first pick has to wait. Their CLSIDs run from
    // {10} to {199} and so do not collide with {5} and {6}.
    for (int i = 0; i < 100; ++i)
        registry_.addClass("Class" + std::to_string(i), "{1" + std::to_string(i) + "}",
                           "C:\\x.dll");
    registry_.slowDown(std::chrono::milliseconds(1));

    test::ScriptedPrompt prompt;
    ClassCatalogue catalogue(registry_, launcher_, asciiCaseRules());
    AddinProject first, second;
    first.dllPath = "C:\\Bits\\Only32.dll";
    first.dllBits = Bits::X86;
    second.dllPath = "C:\\Bits\\Only64.dll";
    second.dllBits = Bits::X64;
    bool secondPicked = false;
    ClassMatch secondMatch;
    catalogue.usePrefetch(&table(), TableWait{[&] {
                                                  // The second pick may wait as well and then comes
                                                  // back into this same callback. Setting the flag
                                                  // before picking keeps it from starting a third
                                                  // pick, and so on without end; the inner calls just
                                                  // wait for the table.
                                                  if (!secondPicked) {
                                                      secondPicked = true;
                                                      secondMatch = test::pickAsTheWindow(
                                                          catalogue, second, prompt, [] {},
                                                          [] { return true; });
                                                  }
                                                  table().waitForTable(20);
                                                  return true;
                                              },
                                              {}});
    const ClassMatch firstMatch = test::pickAsTheWindow(
        catalogue, first, prompt, [] {}, [] { return true; });

    // If the first pick had not waited, the second would never have run, and the checks below
    // would say nothing about the two overlapping.
    ASSERT_TRUE(secondPicked) << "the first pick did not wait for the table";
    EXPECT_EQ(secondMatch.end, ClassMatch::End::Registered);
    EXPECT_EQ(second.className, "Only64");
    EXPECT_EQ(firstMatch.end, ClassMatch::End::Registered);
    EXPECT_EQ(first.className, "Only32");
    EXPECT_EQ(first.serverPath, "C:\\Bits\\Only32.dll");
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(launcher_.runs.empty());
}

TEST_F(PrefetchTest, AWindowClosedWhileThePickWaitsEndsThePickAndAsksNothing) {
    for (int i = 0; i < 100; ++i)
        registry_.addClass("Class" + std::to_string(i), "{1}", "C:\\x.dll");
    registry_.slowDown(std::chrono::milliseconds(2));
    std::vector<bool> looking;
    // Returning false at the first wait tells the pick that its window has gone.
    const Outcome outcome =
        pick("C:\\Nowhere.dll", Bits::X64, true,
             TableWait{[] { return false; }, [&](bool on) { looking.push_back(on); }});
    // An empty outcome means no field filled, no question asked and no call to enable anything,
    // although this DLL would otherwise have led to the offer.
    EXPECT_EQ(outcome, Outcome{});
    // The wait is reported as over even when it is broken off.
    EXPECT_EQ(looking, (std::vector<bool>{true, false}));
}

TEST_F(PrefetchTest, StoppingDuringTheReadEndsTheWorkerBeforeTheTableIsDone) {
    const int classes = 2000;
    for (int i = 0; i < classes; ++i)
        registry_.addClass("C" + std::to_string(i), "{1}", "C:\\x.dll");
    registry_.slowDown(std::chrono::milliseconds(1));
    table();
    while (registry_.reads == 0) std::this_thread::yield();
    // The loop above holds this back until the first read has happened, so the stop falls in the
    // middle of the work and not before it.
    table().stop();
    const int readsAtStop = registry_.reads;
    EXPECT_LT(readsAtStop, classes);
    // A table that was cut short must not be announced, nor count as ready below.
    EXPECT_EQ(notices_, 0);
    EXPECT_FALSE(table().ready(RegView::Bits64));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // At one millisecond a read, a worker still running would have had time for several more reads
    // during the sleep, so an unchanged count shows that it had ended when stop() returned.
    EXPECT_EQ(registry_.reads, readsAtStop) << "the worker went on reading";
}

TEST_F(PrefetchTest, TheWorkerCallsBackOnlyFromItsOwnThread) {
    registry_.addClass("A", "{1}", "C:\\a.dll");
    std::mutex mutex;
    std::vector<std::thread::id> callers;
    ClassPrefetch prefetch(registry_, watch_, classViews(platform_), [&] {
        // The list is filled on the worker thread. It is read further down without the lock, which
        // works only because stop() comes first.
        std::lock_guard<std::mutex> lock(mutex);
        callers.push_back(std::this_thread::get_id());
    });
    prefetch.start();
    while (!prefetch.ready(RegView::Bits32)) prefetch.waitForTable(10);
    prefetch.stop();
    // The 64-bit view must also be finished once the 32-bit one is ready, as the loop waits for
    // the latter alone.
    ASSERT_EQ(callers.size(), 2u);  // one notice per view
    for (const auto& id : callers) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace vantrel
