// Replacing a file through a temporary beside it: where links lead, whose the new file is,
// that its folder reaches the disk, and the temporaries a kill leaves.
#include "files.h"
#include "folder_syncs.h"
#include "permissions.h"
#include "replacefile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// A folder of the test's own, gone with it.
class Folder {
public:
    explicit Folder(const std::string& base = "") : path_(Make(base)) {}
    ~Folder()
    {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static std::string Make(const std::string& base)
    {
        if (base.empty())
            return NewTempFolder("replace");
        std::string name = base + "/pomu-replace.XXXXXX";
        return mkdtemp(name.data()) ? name : std::string();
    }
    std::string path_;
};

bool Root() { return geteuid() == 0; }

} // namespace

// However many links lead to it, and from wherever they are read, the file at the end is
// the one replaced: every link stays as it was, and nothing is left beside any of them.
TEST(ReplaceFile, ReplacesTheFileAtTheEndOfItsLinks)
{
    struct Case {
        const char* name;
        // The links from the name written, each read from the folder it lies in; the file
        // at their end lies in "b".
        std::vector<std::pair<std::string, std::string>> links;
    };
    const Case cases[] = {
        {"relative", {{"a/name", "../b/file"}}},
        {"absolute", {{"a/name", "<root>/b/file"}}},
        {"to a link", {{"a/name", "next"}, {"a/next", "../b/file"}}},
        {"to a link in another folder", {{"a/name", "../b/next"}, {"b/next", "<root>/b/file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        fs::create_directory(root / "a");
        fs::create_directory(root / "b");
        WriteBytes(root / "b/file", "old");
        for (auto [link, target] : c.links) {
            if (target.starts_with("<root>"))
                target = root.path() + target.substr(6);
            fs::create_symlink(target, root / link);
        }
        const std::vector<std::string> a = FolderNames(root / "a"), b = FolderNames(root / "b");
        int error = 0;
        ASSERT_TRUE(ReplaceFile(root / "a/name", "new", &error)) << error;
        EXPECT_EQ(ReadBytes(root / "b/file"), "new");
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(root / link)) << link;
        }
        EXPECT_EQ(FolderNames(root / "a"), a);
        EXPECT_EQ(FolderNames(root / "b"), b);
    }
}

// The temporary lies beside the file a link leads to, so that it can be renamed over it
// where the link lies on another file system.
TEST(ReplaceFile, LinkToAnotherFileSystem)
{
    const Folder here;
    const dev_t device = Stat(here.path()).st_dev;
    std::optional<Folder> there;
    for (const char* candidate : {"/dev/shm", "/var/tmp", "/run"}) {
        struct stat st {};
        if (::stat(candidate, &st) == 0 && st.st_dev != device && ::access(candidate, W_OK) == 0) {
            there.emplace(candidate);
            if (!there->path().empty())
                break;
            there.reset();
        }
    }
    if (!there)
        GTEST_SKIP() << "no other file system to write here";
    WriteBytes(*there / "file", "old");
    fs::create_symlink(*there / "file", here / "name");
    int error = 0;
    ASSERT_TRUE(ReplaceFile(here / "name", "new", &error)) << error;
    EXPECT_EQ(ReadBytes(*there / "file"), "new");
    EXPECT_TRUE(fs::is_symlink(here / "name"));
    EXPECT_EQ(FolderNames(here.path()), std::vector<std::string>{"name"});
    EXPECT_EQ(FolderNames(there->path()), std::vector<std::string>{"file"});
}

// The new file is the old one's: its owner, group and permissions, where the system lets
// them be kept (root may keep any owner).
TEST(ReplaceFile, KeepsTheOwnerGroupAndPermissions)
{
    if (!Root())
        GTEST_SKIP() << "only root makes a file of another user's";
    const Folder folder;
    WriteBytes(folder / "file", "old");
    ASSERT_EQ(::chown((folder / "file").c_str(), 12345, 12346), 0);
    ASSERT_EQ(::chmod((folder / "file").c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFile(folder / "file", "new"));
    const struct stat st = Stat(folder / "file");
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12346u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(folder / "file"), "new");
}

// A file of another member of a group, in the folder the group shares: a player of that
// group may write it, so a save replaces it. The owner becomes the player, who cannot give
// it away, but the group stays, and with it the other member's access.
TEST(ReplaceFile, KeepsTheGroupWhereTheOwnerCannotBeKept)
{
    if (!Root())
        GTEST_SKIP() << "only root plays two members of a group";
    constexpr uid_t kOwner = 12345, kPlayer = 12347;
    constexpr gid_t kShared = 22345, kPlayersOwn = 22347;
    // The player, who is not root, must reach the folder through the tests' own.
    const std::string tests = std::getenv("TMPDIR");
    const fs::perms testsMode = fs::status(tests).permissions();
    fs::permissions(tests, fs::perms::others_exec, fs::perm_options::add);
    const Folder folder;
    ASSERT_EQ(::chown(folder.path().c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0770), 0);
    WriteBytes(folder / "file", "old");
    ASSERT_EQ(::chown((folder / "file").c_str(), kOwner, kShared), 0);
    ASSERT_EQ(::chmod((folder / "file").c_str(), 0660), 0);

    const pid_t player = fork();
    if (player == 0) {
        const gid_t groups[] = {kShared};
        if (::setgroups(1, groups) != 0 || ::setgid(kPlayersOwn) != 0 || ::setuid(kPlayer) != 0)
            _exit(2);
        _exit(ReplaceFile(folder / "file", "new") ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    fs::permissions(tests, testsMode);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const struct stat st = Stat(folder / "file");
    EXPECT_EQ(st.st_uid, kPlayer);
    EXPECT_EQ(st.st_gid, kShared);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(ReadBytes(folder / "file"), "new");
}

namespace {

// What a replacement did, in order: its steps and the folders it synced.
class Events {
public:
    explicit Events(const std::string& root) : root_(fs::canonical(root).string())
    {
        SetReplaceStepHook([this](const std::string& path, TReplaceStep step) {
            const char* const what[] = {" written", " replaced", " removed"};
            list.push_back(Short(fs::weakly_canonical(fs::path(path).parent_path()).string() + "/" +
                                 fs::path(path).filename().string()) +
                           what[int(step)]);
        });
        OnFolderSync([this](const std::string& folder) {
            list.push_back("synced " + Short(folder));
            return failWith;
        });
    }
    ~Events()
    {
        SetReplaceStepHook(nullptr);
        OnFolderSync(nullptr);
    }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    std::vector<std::string> list;
    int failWith = 0;

private:
    std::string Short(const std::string& path) const
    {
        return path.starts_with(root_ + "/") ? path.substr(root_.size() + 1) : path == root_ ? "." : path;
    }
    std::string root_;
};

} // namespace

// The folder the file lies in is synced once the rename is done, before the replacement is
// reported: a caller's next file cannot reach the disk before it. Through a link that is
// the folder of the file it leads to.
TEST(ReplaceFile, SyncsTheFolderBeforeItReportsTheReplacement)
{
    const Folder root;
    fs::create_directory(root / "a");
    fs::create_directory(root / "b");
    WriteBytes(root / "b/file", "old");
    fs::create_symlink("../b/file", root / "a/name");
    Events events(root.path());
    ASSERT_TRUE(ReplaceFile(root / "a/name", "new"));
    ASSERT_TRUE(ReplaceFile(root / "b/other", "new"));
    EXPECT_EQ(events.list, (std::vector<std::string>{"a/name written", "synced b", "a/name replaced",
                                                     "b/other written", "synced b", "b/other replaced"}));
}

// A folder whose sync fails leaves the new file in place, but not surely on disk: that is
// a failed replacement, with the system's reason. A folder that cannot be opened to be
// synced (one that may be written but not read) is no failure: it can never be synced.
TEST(ReplaceFile, FolderThatIsNotSyncedIsAFailure)
{
    const Folder folder;
    WriteBytes(folder / "file", "old");
    {
        Events events(folder.path());
        events.failWith = EIO;
        int error = 0;
        EXPECT_FALSE(ReplaceFile(folder / "file", "new", &error));
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(ReadBytes(folder / "file"), "new");
        EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"file"});
    }
    {
        Events events(folder.path());
        events.failWith = EIO;
        const FilePermissionsHold hold;
        ASSERT_EQ(::chmod(folder.path().c_str(), 0300), 0);
        int error = 0;
        EXPECT_TRUE(ReplaceFile(folder / "file", "newer", &error)) << error;
        ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
        EXPECT_EQ(ReadBytes(folder / "file"), "newer");
        EXPECT_EQ(std::count(events.list.begin(), events.list.end(), "synced ."), 0);
    }
}

// The temporaries that writes through a link cut short left lie beside the file it leads
// to; there they are swept.
TEST(RemoveStaleReplacements, SweepsBesideTheFileALinkLeadsTo)
{
    // No process can have a number above the kernel's limit of all limits (2^22).
    const std::string dead = "4194305";
    const Folder root;
    fs::create_directory(root / "a");
    fs::create_directory(root / "b");
    WriteBytes(root / "b/file", "old");
    fs::create_symlink("../b/file", root / "a/name");
    WriteBytes(root / ("b/file.tmp" + dead + "-0"), "cut short");
    RemoveStaleReplacements(root / "a/name");
    EXPECT_EQ(FolderNames(root / "b"), std::vector<std::string>{"file"});
    EXPECT_EQ(FolderNames(root / "a"), std::vector<std::string>{"name"});
}
