// Files a user names (import and export) and the read-only snapshot of a
// root another process holds.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using RegistryFiles = RegistryFixture;

// Reads the raw bytes without line end conversion; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Covers a link to an existing file, a link to nothing, and a FIFO, on which a plain open for
// writing would wait for a reader.
TEST_F(RegistryFiles, ExportRefusesTargetsThatAreNotRegularFiles) {
    Create(u"Software\\X");
    const std::filesystem::path folder = root_.path() / "out";
    std::filesystem::create_directory(folder);
    // The link's target: an export that followed the link would replace this text.
    const std::filesystem::path kept = folder / "kept";
    std::ofstream(kept) << "kept";
    std::filesystem::create_symlink(kept, folder / "link");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "dangling", "fifo"}) {
        SCOPED_TRACE(name);
        host::registry::RegStatus status = host::registry::ExportRegFile(folder / name);
        EXPECT_FALSE(status.ok);
        // The message must name the path the user gave, not the link's target.
        EXPECT_NE(status.message.find((folder / name).string()), std::string::npos) << status.message;
    }
    EXPECT_EQ(ReadFile(kept), "kept");
    // The links must still be links: renaming a finished file over them would leave a regular file
    // in their place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));  // never created through the link
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
    // The four entries are kept, link, dangling and fifo.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 4);  // no temporary file left
}

TEST_F(RegistryFiles, ImportReadsOnlyRegularFiles) {
    const std::filesystem::path fifo = root_.path() / "fifo.reg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    host::registry::RegStatus status = host::registry::ImportRegFile(fifo);  // must not wait for a writer
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find("is a FIFO"), std::string::npos) << status.message;
    // The device root itself serves as the folder.
    status = host::registry::ImportRegFile(root_.path());
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find("is a folder"), std::string::npos) << status.message;
}

TEST_F(RegistryFiles, ASnapshotNeverWritesTheRoot) {
    Create(u"Software\\Saved");
    // Puts a registry file on disk for the snapshot to read.
    ASSERT_TRUE(host::registry::SaveRegistry());
    const std::filesystem::path file = host::registry::RegistryFilePath();
    const std::filesystem::path temp = host::registry::TempPathFor(file);
    // Stands for a save that another process has under way. The temporary stream closes at the end
    // of the statement, so the text is on disk before the snapshot loads.
    std::ofstream(temp) << "the holder is writing";
    const std::string saved = ReadFile(file);

    ASSERT_TRUE(host::registry::LoadRegistrySnapshot());
    EXPECT_TRUE(Exists(u"Software\\Saved"));
    // A snapshot can still be changed in memory; it is saving that must fail.
    Create(u"Software\\InMemoryOnly");
    host::registry::RegStatus status = host::registry::SaveRegistry();
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find("read-only snapshot"), std::string::npos) << status.message;
    HKEY key = Open(u"Software\\InMemoryOnly");
    // Flushing a key has to report the refused save through the platform's error code too.
    EXPECT_EQ(RegFlushKey(key), ERROR_REGISTRY_IO_FAILED);
    // Compared byte for byte with the copy taken before the snapshot was loaded.
    EXPECT_EQ(ReadFile(file), saved);
    EXPECT_EQ(ReadFile(temp), "the holder is writing");  // the holder's save in progress is left alone

    ASSERT_TRUE(host::registry::LoadRegistry());  // the snapshot ends
    Create(u"Software\\Again");
    EXPECT_TRUE(host::registry::SaveRegistry());
}

}  // namespace
}  // namespace registry_test
