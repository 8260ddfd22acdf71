/*
 * Checks which plug-in libraries a Connection loads, in what order, how it tags their objects and
 * what it logs on the way. A test typically fills a temporary prefix through Install, builds a
 * Connection with the default or its own list of names and priorities, and calls loadTransforms.
 * It then compares Names, Enabled and Records with the expected lists. The log is compared as a
 * whole and in order, so an additional or reworded record breaks a test.
 */
#include "plugins/Connection.h"

#include "diagnostics/MemorySink.h"
#include "diagnostics/ProcessLogger.h"
#include "platform/loader/Loader.h"
#include "tests/platform/prefix/TemporaryPrefix.h"
#include "tests/support/InstalledModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using veyra::Severity;

// The folder as the loader sees and logs it; InstallFolder gives the same place as a host path for
// file operations.
const std::string kFolder = "C:\\Program Files\\Tavrel\\Veyra\\";

// GoogleTest builds a new fixture for each test, so the prefix and the log start fresh, while the
// logger is process-wide and has to be uninstalled again.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(veyra::InstallLogger({log_}, Severity::Debug)); }
    void TearDown() override { veyra::UninstallLogger(); }

    void Install(const std::vector<std::string>& omit = {})
    {
        veyra::test::InstallModules(prefix_.Path(), omit);
    }
    std::filesystem::path InstallFolder() const
    {
        return veyra::test::InstallFolderIn(prefix_.Path());
    }

    static std::vector<std::string> Names(const Connection& connection)
    {
        std::vector<std::string> names;
        for (const Transform* transform : connection.transforms()) {
            names.push_back(transform->getName());
        }
        return names;
    }
    static std::vector<bool> Enabled(const Connection& connection)
    {
        std::vector<bool> enabled;
        for (const Transform* transform : connection.transforms()) {
            enabled.push_back(transform->isEnabled());
        }
        return enabled;
    }

    // Severity and text are what the tests compare; the defaulted equality lets whole vectors go
    // into one EXPECT_EQ.
    struct Record {
        Severity severity;
        std::string message;
        bool operator==(const Record&) const = default;
    };
    // The originating function is checked here, once for all callers, and then dropped from the
    // result.
    std::vector<Record> Records() const
    {
        std::vector<Record> records;
        for (const veyra::LoggedRecord& record : log_->records()) {
            EXPECT_EQ(record.function, "Connection::loadTransforms");
            records.push_back({record.severity, record.message});
        }
        return records;
    }
    // The text has to match character for character: "path" runs straight into the folder, as in
    // "pathC:\Program Files\...".
    static Record Loaded(const std::string& library)
    {
        return {Severity::Info, "Load Library succeed, path" + kFolder + library};
    }

    veyra::test::TemporaryPrefix prefix_;
    std::shared_ptr<veyra::MemorySink> log_ = std::make_shared<veyra::MemorySink>();
};

TEST_F(ConnectionTest, NothingLoadsBeforeLoadTransforms)
{
    Install();
    const Connection connection;
    EXPECT_TRUE(connection.transforms().empty());
    EXPECT_TRUE(log_->records().empty());
}

TEST_F(ConnectionTest, AllFourLoadInPriorityOrderNamedAndEnabled)
{
    Install();
    Connection connection;
    connection.loadTransforms();
    EXPECT_EQ(Names(connection),
              (std::vector<std::string>{"FaceDetectDLL.dll", "AutoFramingDLL.dll", "AutoScene.dll",
                                        "ImageScalingDLL.dll"}));
    EXPECT_EQ(Enabled(connection), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(Records(),
              (std::vector<Record>{Loaded("FaceDetectDLL.dll"), Loaded("AutoFramingDLL.dll"),
                                   Loaded("AutoScene.dll"), Loaded("ImageScalingDLL.dll")}));
}

// The vectors hold pointers, so their equality means the same objects in the same order, not
// merely objects with equal names.
TEST_F(ConnectionTest, EachLoadHandsOutTheLibrarysOneObjectAgain)
{
    Install();
    Connection first;
    first.loadTransforms();
    Connection second;
    second.loadTransforms();
    EXPECT_EQ(first.transforms(), second.transforms());
    // A further run appends to the list.
    second.loadTransforms();
    // Two runs of four libraries each on `second`: 4 + 4 = 8 entries, with each object listed
    // twice.
    EXPECT_EQ(second.transforms().size(), 8u);
}

// 126 is ERROR_MOD_NOT_FOUND. The first error comes from the existence check and the second from
// the load, which is still attempted; the library after the missing one loads as usual.
TEST_F(ConnectionTest, MissingLibraryIsLoggedTwiceAndSkipped)
{
    Install({"AutoScene.dll"});
    Connection connection;
    connection.loadTransforms();
    EXPECT_EQ(Names(connection),
              (std::vector<std::string>{"FaceDetectDLL.dll", "AutoFramingDLL.dll",
                                        "ImageScalingDLL.dll"}));
    const std::string path = kFolder + "AutoScene.dll";
    EXPECT_EQ(Records(), (std::vector<Record>{
                             Loaded("FaceDetectDLL.dll"),
                             Loaded("AutoFramingDLL.dll"),
                             {Severity::Error, "Dll not exist, path:" + path},
                             {Severity::Error, "Load Library failed, error code:126,path:" + path},
                             Loaded("ImageScalingDLL.dll")}));
}

TEST_F(ConnectionTest, NoInstallFolderLoadsNothing)
{
    Connection connection;
    connection.loadTransforms();
    EXPECT_TRUE(connection.transforms().empty());
    EXPECT_EQ(
        log_->count("Load Library failed, error code:126,path:" + kFolder + "FaceDetectDLL.dll"),
        1u);
    // Four default libraries with two errors each, the same pair as for a single missing library.
    EXPECT_EQ(log_->records().size(), 8u);
}

// The file loads, so its success is logged, but without getTransform there is nothing to list, and
// no error record follows.
TEST_F(ConnectionTest, LibraryWithoutTheExportOnlyLogsItsLoad)
{
    Install();
    Connection connection({{"FaceDetect.dll", 1}});
    connection.loadTransforms();
    EXPECT_TRUE(connection.transforms().empty());
    EXPECT_EQ(Records(), (std::vector<Record>{Loaded("FaceDetect.dll")}));
}

TEST_F(ConnectionTest, LibraryHandingOutNoObjectIsSkipped)
{
    Install();
    // NULL_TRANSFORM_LIBRARY has to expand to the path of a built library whose getTransform
    // returns nullptr. It is copied in after Install, which creates the folder.
    std::filesystem::copy_file(NULL_TRANSFORM_LIBRARY, InstallFolder() / "NullTransform.dll");
    Connection connection({{"NullTransform.dll", 1}, {"AutoScene.dll", 3}});
    connection.loadTransforms();
    EXPECT_EQ(Names(connection), (std::vector<std::string>{"AutoScene.dll"}));
    EXPECT_EQ(Records(),
              (std::vector<Record>{Loaded("NullTransform.dll"),
                                   {Severity::Error, "getTransform returned no object, path:" +
                                                         kFolder + "NullTransform.dll"},
                                   Loaded("AutoScene.dll")}));
}

// The sign only switches the object off; the place comes from the absolute value. Here -1, 2, 5,
// -10 sort as 1, 2, 5, 10, and the first and last are disabled.
TEST_F(ConnectionTest, NegativePriorityLoadsDisabledInItsMagnitudesPlace)
{
    Install();
    Connection connection({{"AutoScene.dll", -1},
                           {"ImageScalingDLL.dll", -10},
                           {"AutoFramingDLL.dll", 5},
                           {"FaceDetectDLL.dll", 2}});
    connection.loadTransforms();
    EXPECT_EQ(Names(connection),
              (std::vector<std::string>{"AutoScene.dll", "FaceDetectDLL.dll", "AutoFramingDLL.dll",
                                        "ImageScalingDLL.dll"}));
    EXPECT_EQ(Enabled(connection), (std::vector<bool>{false, true, true, false}));
}

// Three entries share the magnitude 3, and where their objects lie in memory is not fixed. The
// test therefore checks that the pointers descend instead of expecting names in a set order.
TEST_F(ConnectionTest, EqualMagnitudesPutTheHigherAddressFirst)
{
    Install();
    // The last priority is INT_MIN, written as a subtraction because 2147483648 does not fit an
    // int. Its magnitude does not fit one either, so the ordering has to cope with it without
    // overflowing.
    Connection connection({{"AutoScene.dll", 3},
                           {"ImageScalingDLL.dll", -3},
                           {"FaceDetectDLL.dll", 1},
                           {"AutoFramingDLL.dll", 3},
                           {"ImageScalingDLL.dll", -2147483647 - 1}});
    connection.loadTransforms();
    const std::vector<Transform*>& loaded = connection.transforms();
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded.front()->getName(), "FaceDetectDLL.dll");
    // Index 0 is the entry with magnitude 1 and index 4 the one with INT_MIN, which leaves 1 to 3
    // for the ties.
    const std::vector<Transform*> equal(loaded.begin() + 1, loaded.begin() + 4);
    EXPECT_TRUE(std::is_sorted(equal.begin(), equal.end(), std::greater<Transform*>()));
    // The smallest priority has the largest magnitude; its object was loaded
    // and tagged again, so the last tag holds.
    EXPECT_EQ(loaded.back()->getName(), "ImageScalingDLL.dll");
    EXPECT_FALSE(loaded.back()->isEnabled());
}

TEST_F(ConnectionTest, PathBeyondTheBufferIsSkipped)
{
    Install();
    // The name has 264 characters, and the 30 of the folder bring the path to 294. The expected
    // record ends after "path:" with no path, and the next library still loads.
    const std::string longName = std::string(260, 'x') + ".dll";
    Connection connection({{longName, 1}, {"AutoScene.dll", 3}});
    connection.loadTransforms();
    EXPECT_EQ(Names(connection), (std::vector<std::string>{"AutoScene.dll"}));
    EXPECT_EQ(Records(), (std::vector<Record>{
                             {Severity::Error, "Ignore this DLL because the path is wrong, path:"},
                             Loaded("AutoScene.dll")}));
}

TEST_F(ConnectionTest, UnknowableExistenceStopsTheLoaderAfterWhatItLoaded)
{
    // AutoScene.dll is left out so that its name is free for the link. The relative target
    // resolves in the link's own folder and thus leads back to the link.
    Install({"AutoScene.dll"});
    // A link to itself: the query can tell neither that it exists nor that it does not.
    std::filesystem::create_symlink("AutoScene.dll", InstallFolder() / "AutoScene.dll");
    Connection connection;
    EXPECT_THROW(connection.loadTransforms(), std::filesystem::filesystem_error);
    // The list stays empty although two libraries had loaded before the exception, so objects are
    // not appended one by one as their libraries load.
    EXPECT_TRUE(connection.transforms().empty());

    // The libraries before it stay loaded, their objects tagged.
    const HMODULE framing = LoadLibraryA((kFolder + "AutoFramingDLL.dll").c_str());
    ASSERT_NE(framing, nullptr);
    // Asks the library directly, since the connection lists nothing; the name it reports shows
    // that the tag was set before the exception.
    const auto getTransform =
        reinterpret_cast<GetTransformFunction>(GetProcAddress(framing, "getTransform"));
    ASSERT_NE(getTransform, nullptr);
    EXPECT_EQ(getTransform()->getName(), "AutoFramingDLL.dll");
}

}  // namespace
