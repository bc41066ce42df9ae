// The Windows platform services where a run reaches them only through a
// failure that wine cannot make: an output taken back while open, an append
// cut back, a failed read; what counts as a regular file; names between UTF-8
// and UTF-16, and when a path needs its extended form; what wine cannot show
// at all: keyboard layouts, file ids of 128 bits (ReFS), network shares.
#include "platform/dir_search.hpp"
#include "platform/file.hpp"
#include "platform/key.hpp"
#include "platform/windows/file_id.hpp"
#include "platform/windows/key_event.hpp"
#include "platform/windows/path.hpp"
#include "platform/windows/unicode.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// A new empty folder in the temporary folder, opened as the program opens
// the directory part; removed with what it holds.
struct scratch_folder {
    // Folder on disk that the test checks directly with std::filesystem; the destructor deletes
    // it.
    fs::path path;
    // The same folder as the platform code sees it; every file_* call in the tests goes through
    // this, never through path.
    folder in;
    scratch_folder()
    {
        // Process id and tick count in the name keep parallel test processes from sharing a
        // folder.
        path = fs::temp_directory_path()
             / ("zodidezi-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()));
        fs::create_directory(path);
        // The text ends in a backslash, as a directory part does, and is opened with
        // names_are::found, just as the FindEntries test opens its missing folder.
        folder_open(utf8_from_wide(path.wstring()) + "\\", names_are::found, in);
    }
    ~scratch_folder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails, for
        // example while a failed test still holds a handle inside.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next step of the test.
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream file(path / name, std::ios::binary);
        // Binary mode reads every byte back unchanged, so a trailing 0x1A or a missing newline
        // shows up exactly.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// Lets tests pass text to file_write, which takes unsigned bytes; it returns file_write's own
// result, which the tests expect to be 1 on success.
int write_text(native_file file, const std::string& bytes)
{
    return file_write(file, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(FileRemove, NewOutputGoesAlsoWhileASourceReadsIt)
{
    scratch_folder dir;
    native_file output = no_file;
    bool created = false;
    ASSERT_EQ(file_open_output(dir.in, "a.txt", open_way::create_new, output, created), 1);
    EXPECT_TRUE(created);
    ASSERT_EQ(write_text(output, "x"), 1);
    native_file source = no_file;
    file_identity id;
    ASSERT_EQ(file_open_source(dir.in, "a.txt", source, id), 1) << "a source shares deleting with a new output";
    // The output's own handle is passed, so the removal succeeds while both the output and the
    // source are still open.
    EXPECT_EQ(file_remove(dir.in, "a.txt", output), 1);
    file_close(source);
    file_close(output);
    // Checked only after both handles close, since Windows can keep a name until its last handle
    // goes.
    EXPECT_FALSE(fs::exists(dir.path / "a.txt"));
}

// A program that does not share deleting cannot hold a new output open, so
// that nothing keeps a failed one from going; an existing output is shared
// as before.
TEST(FileRemove, ANewOutputCannotBeHeldWithoutDeleteSharing)
{
    scratch_folder dir;
    dir.write("old.txt", "old");
    native_file created_output = no_file, existing_output = no_file;
    bool created = false;
    ASSERT_EQ(file_open_output(dir.in, "a.txt", open_way::create_new, created_output, created), 1);
    ASSERT_EQ(file_open_output(dir.in, "old.txt", open_way::append, existing_output, created), 1);
    EXPECT_FALSE(created);
    // Sharing read and write but not delete, as a viewer that does not share deleting would open a
    // file.
    const DWORD read_write = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE viewer = ::CreateFileW(
        (dir.path / "a.txt").c_str(), GENERIC_READ, read_write, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A new output must refuse such a viewer.
    EXPECT_EQ(viewer, INVALID_HANDLE_VALUE);
    const HANDLE reader = ::CreateFileW((dir.path / "old.txt").c_str(),
                                        GENERIC_READ,
                                        read_write,
                                        nullptr,
                                        OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
    // The existing output, opened for append, still lets the same kind of reader in.
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    // Only handles that actually opened are closed, so cleanup stays correct when an expectation
    // above fails.
    if (viewer != INVALID_HANDLE_VALUE)
        ::CloseHandle(viewer);
    if (reader != INVALID_HANDLE_VALUE)
        ::CloseHandle(reader);
    EXPECT_EQ(file_remove(dir.in, "a.txt", created_output), 1);
    file_close(created_output);
    file_close(existing_output);
    EXPECT_FALSE(fs::exists(dir.path / "a.txt"));
}

TEST(FileCut, AppendedBytesAreTakenBack)
{
    scratch_folder dir;
    // The file ends in 0x1A and is 4 bytes long; the length below shows that append keeps that
    // byte.
    dir.write("a.txt", "old\x1A");
    native_file output = no_file;
    bool created = true;
    ASSERT_EQ(file_open_output(dir.in, "a.txt", open_way::append, output, created), 1);
    EXPECT_FALSE(created);
    file_identity id;
    std::uint64_t length = 0;
    // The length taken at open, 4 here, is the point that file_cut later cuts back to.
    ASSERT_EQ(file_identity_of(output, id, length), 1);
    EXPECT_EQ(length, 4u);
    ASSERT_EQ(write_text(output, "new"), 1);
    // Cutting to 4 drops the 3 appended bytes, "new".
    EXPECT_EQ(file_cut(dir.in, "a.txt", output, length), 1);
    ASSERT_EQ(write_text(output, "!"), 1) << "writes still land at the end";
    EXPECT_EQ(dir.read("a.txt"), "old\x1A!");
    // The file is cut to 1 byte from outside while the output is still open.
    fs::resize_file(dir.path / "a.txt", 1);
    // The cut still reports 1 but leaves the file at 1 byte, because a cut to 4 never lengthens a
    // shorter file.
    EXPECT_EQ(file_cut(dir.in, "a.txt", output, length), 1);
    EXPECT_EQ(dir.read("a.txt"), "o") << "shortened meanwhile: not made longer";
    file_close(output);
}

// An output is this run's alone until it is closed: a second open for
// writing is refused and cuts nothing; the lock binds no byte of the data.
TEST(OutputLock, ASecondOpenIsRefusedAndReadersStillRead)
{
    scratch_folder dir;
    dir.write("a.txt", "old");
    native_file first = no_file, second = no_file;
    bool created = true;
    ASSERT_EQ(file_open_output(dir.in, "a.txt", open_way::append, first, created), 1);
    ASSERT_EQ(write_text(first, "new"), 1);
    // Overwrite is refused as well as append, and since it truncates nothing, the contents stay
    // "oldnew".
    for (open_way way : {open_way::overwrite, open_way::append})
        EXPECT_EQ(file_open_output(dir.in, "a.txt", way, second, created), 0);
    EXPECT_EQ(dir.read("a.txt"), "oldnew");
    file_identity id;
    std::uint64_t length = 0;
    ASSERT_EQ(file_identity_of(first, id, length), 1);
    // Reopening by identity is refused while first still holds the file, and succeeds once first
    // is closed.
    EXPECT_EQ(file_reopen_output(dir.in, "a.txt", id, second), 0) << "still held";
    file_close(first);
    ASSERT_EQ(file_reopen_output(dir.in, "a.txt", id, second), 1);
    file_close(second);
    // Overwrite on an existing name reports created as false and empties the file, so the read
    // gives "".
    ASSERT_EQ(file_open_output(dir.in, "a.txt", open_way::overwrite, second, created), 1);
    EXPECT_FALSE(created);
    file_close(second);
    EXPECT_EQ(dir.read("a.txt"), "");
}

TEST(FileRead, EndIsZeroAndAFailedReadIsMinusOne)
{
    scratch_folder dir;
    dir.write("a.zib", "ab");
    native_file source = no_file;
    file_identity id;
    ASSERT_EQ(file_open_source(dir.in, "a.zib", source, id), 1);
    unsigned char buffer[8];
    // The first read returns the 2 bytes present; the next read at the end returns 0.
    EXPECT_EQ(file_read(source, buffer, sizeof buffer), 2);
    EXPECT_EQ(file_read(source, buffer, sizeof buffer), 0);
    file_close(source);
    native_file output = no_file;
    bool created = false;
    ASSERT_EQ(file_open_output(dir.in, "b.txt", open_way::create_new, output, created), 1);
    // A create_new output has no read access, so file_read reports -1 rather than 0.
    EXPECT_EQ(file_read(output, buffer, sizeof buffer), -1) << "a handle without read access";
    file_close(output);
}

TEST(RegularFiles, DirectoriesAreNeitherSourcesNorKnownByName)
{
    scratch_folder dir;
    dir.write("a.zib", "A");
    fs::create_directory(dir.path / "d.zib");
    // Value-initialized, so the identities compared below start from known contents.
    file_identity named{}, opened{}, other{};
    ASSERT_EQ(name_identity(dir.in, "a.zib", named), 1);
    native_file source = no_file;
    ASSERT_EQ(file_open_source(dir.in, "a.zib", source, opened), 1);
    file_close(source);
    // The identity found by name equals the identity taken from the opened handle.
    EXPECT_TRUE(same_file(named, opened));
    // A directory is refused even though its name ends in .zib, and a missing name is refused the
    // same way.
    EXPECT_EQ(name_identity(dir.in, "d.zib", other), 0);
    EXPECT_EQ(name_identity(dir.in, "none.zib", other), 0);
    EXPECT_EQ(file_open_source(dir.in, "d.zib", source, other), 0);
}

TEST(FindEntries, OwnEntriesAsWindowsDeliversThem)
{
    scratch_folder dir;
    dir.write("a.zib", "");
    // The list is compared in order and includes "." and "..", so find_entries neither filters nor
    // sorts what Windows returns.
    EXPECT_EQ(find_entries(dir.in, "*"), (std::vector<std::string>{".", "..", "a.zib"}));
    folder missing;
    folder_open(utf8_from_wide(dir.path.wstring()) + "\\none\\", names_are::found, missing);
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(find_entries(missing, "*").empty());
    native_file file = no_file;
    bool created = false;
    // Creating an output inside a missing folder fails with 0.
    EXPECT_EQ(file_open_output(missing, "a.txt", open_way::overwrite, file, created), 0);
}

TEST(Names, UnicodeAndLoneSurrogatesGoBothWays)
{
    struct row {
        std::wstring wide;
        std::string utf8;
    };
    // Each row converts in both directions. Example: U+010D is 0x10D = 00100 001101 in bits,
    // giving 110 00100 and 10 001101, which is C4 8D. A lone surrogate is encoded on its own in
    // three bytes, so a name holding one survives the round trip.
    for (const row& r : {row{L"caj.zib", "caj.zib"},
                         row{L"\u010Daj",
                             "\xC4\x8D"
                             "aj"},
                         row{L"\u4E2D", "\xE4\xB8\xAD"},
                         row{L"\U0001D11E", "\xF0\x9D\x84\x9E"},
                         row{std::wstring(L"a") + L'\xD800', "a\xED\xA0\x80"},
                         row{std::wstring(1, L'\xDC00') + L"b",
                             "\xED\xB0\x80"
                             "b"}}) {
        EXPECT_EQ(utf8_from_wide(r.wide), r.utf8);
        EXPECT_EQ(wide_from_utf8(r.utf8), r.wide);
    }
}

TEST(Names, MalformedBytesNeverBecomeSeparatorsOrDots)
{
    struct row {
        std::string utf8;
        std::wstring wide;
    };
    // Each malformed sequence in these rows comes back as a single U+FFFD, never as the character
    // it might be misread as, and the valid bytes around it come through unchanged.
    for (const row& r : {row{"a\xC0\xAF"
                             "b",
                             L"a\uFFFD"
                             L"b"},
                         row{"\xE0\x80\xAE", L"\uFFFD"},
                         row{"\xFF.", L"\uFFFD."},
                         row{"\xC4", L"\uFFFD"},
                         row{"\x8D"
                             "a",
                             L"\uFFFD"
                             L"a"},
                         row{"\xF4\x90\x80\x80", L"\uFFFD"}})
        EXPECT_EQ(wide_from_utf8(r.utf8), r.wide) << r.utf8;
}

// The current directory counts: a short relative path in a deep folder is
// long. Short paths go as typed, so that NUL stays the device.
TEST(SystemPath, ExtendedFormOnlyFromMaxPathOn)
{
    scratch_folder dir;
    // Short enough to be the current directory on Windows.
    const fs::path deep = dir.path / std::wstring(150, L'd');
    // The process working directory is changed here, so it must be put back before the test ends.
    fs::create_directory(deep);
    const fs::path before = fs::current_path();
    fs::current_path(deep);
    // Relative path of 102 characters; joined to the deep folder, which alone is over 180
    // characters, the full path passes 260, so the extended form is expected.
    const std::wstring relative = system_path("x/" + std::string(100, 'n'));
    const std::wstring nul = system_path("NUL");
    // Restored before the checks, so later tests run in the original folder.
    fs::current_path(before);
    EXPECT_EQ(relative, L"\\\\?\\" + deep.wstring() + L"\\x\\" + std::wstring(100, L'n'));
    EXPECT_EQ(nul, L"NUL");
    // A short relative path is returned as typed, forward slash included.
    EXPECT_EQ(system_path("a/b.zib"), L"a/b.zib");
}

// Found names are opened in the extended form of their full path; a share's
// is \\?\UNC\.
TEST(LiteralPath, SharesAndDevicePathsTakeTheExtendedFormToo)
{
    struct row {
        const wchar_t* full;
        const wchar_t* literal;
    };
    for (const row r : {row{L"C:\\texty\\", L"\\\\?\\C:\\texty\\"},
                        row{L"\\\\server\\share\\texty\\", L"\\\\?\\UNC\\server\\share\\texty\\"},
                        row{L"\\\\.\\C:\\texty\\", L"\\\\?\\C:\\texty\\"},
                        row{L"\\\\?\\C:\\texty\\", L"\\\\?\\C:\\texty\\"},
                        row{L"\\\\?\\UNC\\server\\share\\", L"\\\\?\\UNC\\server\\share\\"}})
        EXPECT_EQ(literal_path(r.full), r.literal);
}

// ReFS numbers files with 128 bits; NTFS uses the low 64 of them.
TEST(FileIdentity, AllOfTheIdAndTheVolumeCount)
{
    FILE_ID_INFO info{};
    info.VolumeSerialNumber = 0x1122334455667788;
    // Bytes 1 to 16 make each half of the id distinct, so the checks show where every byte lands.
    for (int i = 0; i < 16; ++i)
        info.FileId.Identifier[i] = static_cast<BYTE>(i + 1);
    const file_identity id = identity_from_id_info(info);
    EXPECT_EQ(id.volume, 0x1122334455667788u);
    // Byte 0 becomes the lowest byte of index_low and byte 8 the lowest byte of index_high.
    EXPECT_EQ(id.index_low, 0x0807060504030201u);
    EXPECT_EQ(id.index_high, 0x100F0E0D0C0B0A09u);
    FILE_ID_INFO high = info;
    // Only the top bit of the last byte changes, which affects index_high alone.
    high.FileId.Identifier[15] ^= 0x80;
    EXPECT_FALSE(same_file(id, identity_from_id_info(high))) << "ids that differ only in their high 64 bits";
    FILE_ID_INFO volume = info;
    // Bit 40 lies above the low 32 bits, so same_file must compare the whole volume serial to see
    // this difference.
    volume.VolumeSerialNumber ^= std::uint64_t{1} << 40;
    EXPECT_FALSE(same_file(id, identity_from_id_info(volume))) << "serials that differ only in their high 32 bits";
}

// The Czech layout gives a plus and three letters with a caron (code page
// 1250: EC, 9A, E8) on the keys labelled 1 to 4 without Shift, and the digits
// with it.
TEST(KeyEvent, TheKeysLabelledOneToFourAnswerOnEveryLayout)
{
    constexpr DWORD shift = SHIFT_PRESSED;
    constexpr DWORD alt = LEFT_ALT_PRESSED;
    constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
    // AltGr is given as right Alt together with left Ctrl.
    constexpr DWORD alt_gr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    // Written to code before each call; an event that gets no answer must leave it unchanged.
    constexpr int passed_over = -100;
    struct row {
        const char* why;
        WORD key;
        unsigned char character;
        DWORD held;
        int code;  // passed_over: the read waits on
        // Only the release row sets this to false.
        bool down = true;
    };
    const row rows[] = {
        {"Czech 1", '1', '+', 0, '1'},
        {"Czech 2", '2', 0xEC, 0, '2'},
        {"Czech 3", '3', 0x9A, 0, '3'},
        {"Czech 4", '4', 0xE8, 0, '4'},
        {"Czech 2 with Shift", '2', '2', shift, '2'},
        {"US 2 with Shift is still the key labelled 2", '2', '@', shift, '2'},
        {"number pad 1", VK_NUMPAD1, '1', NUMLOCK_ON, '1'},
        {"number pad 4", VK_NUMPAD4, '4', NUMLOCK_ON, '4'},
        {"Czech 5 keeps its letter", '5', 0xF8, 0, 0xF8},
        {"number pad 5 keeps its digit", VK_NUMPAD5, '5', NUMLOCK_ON, '5'},
        {"number pad 1 without Num Lock is End", VK_END, 0, 0, key_without_character},
        {"Alt with 2 is no character, as before", '2', '2', alt, key_without_character},
        {"Ctrl with 2", '2', 0, ctrl, key_without_character},
        {"AltGr with 2 types its own character", '2', 0xA1, alt_gr, 0xA1},
        {"Ctrl+C is code 3, not the key 3", 'C', 3, ctrl, 3},
        {"grey arrow", VK_UP, 0, ENHANCED_KEY, key_extended},
        {"a letter", 'X', 'x', 0, 'x'},
        {"the release of 2", '2', 0xEC, 0, passed_over, false},
        {"Shift alone", VK_SHIFT, 0, shift, passed_over},
    };
    for (const row& r : rows) {
        KEY_EVENT_RECORD key{};
        key.bKeyDown = r.down;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = r.key;
        // Only the single-byte character is filled in; the Czech rows use code page 1250 bytes.
        key.uChar.AsciiChar = static_cast<CHAR>(r.character);
        key.dwControlKeyState = r.held;
        int code = passed_over;
        // For a passed-over event the call returns 0 and leaves code at -100, so both checks pass
        // with r.code equal to passed_over.
        const int answers = key_event_code(key, code);
        EXPECT_EQ(answers, r.code != passed_over) << r.why;
        EXPECT_EQ(code, r.code) << r.why;
    }
}

}  // namespace
