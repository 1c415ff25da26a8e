// The settings dialog through the headless controls: what it shows when it
// opens, what OK stores, the root directories OK refuses (storing nothing),
// Browse through a stand-in chooser, the tab order, and that Cancel, Escape
// and Close store nothing. Every case runs in a fresh PIVORA_HOME holding the
// INI file and registration database, with C: mapped to / .
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_dialog.h"
#include "platform/dialog/headless_controls.h"
#include "platform/dos.h"
#include "settings/password.h"
#include "settings/profile_store.h"
#include "support/temp_home.h"

namespace {

// The cases drive a real settings dialog without a screen: they put values in the INI file, open
// the dialog, type and click through the headless controls, then read back the fields or the file.
// Values must be written before Open, because the dialog shows what it finds when it is created.
// Typed text, check boxes and the focus change at once, but OK, Cancel and Browse take effect only
// when Dispatch pumps the posted messages. Open replaces both the dialog and the controls pointer,
// so one case can open several times over the same stored settings.
class ConfigDialogTest : public ::testing::Test {
 protected:
  // Sets again the state that outlasts a case in the process: the two program names, the window
  // layer, the controls factory and the drive map.
  void SetUp() override {
    home_ = MakeTempHome("config");
    // A fatal failure here makes GoogleTest skip the test body, so a case does not run without its
    // own folder.
    ASSERT_FALSE(home_.empty());
    std::strcpy(gApplicationName, "Pivora");
    std::strcpy(gIniFileName, "Pivora.INI");
    ResetWindowLayer();
    SetDialogControlsFactory(nullptr);
    MapDrives(nullptr);
  }
  // The dialog is destroyed before the window layer is reset, and the folder goes last. Clearing
  // the drives keeps a mapping made by one case from reaching the next.
  void TearDown() override {
    dialog_.reset();
    ResetWindowLayer();
    MapDrives(nullptr);
    std::filesystem::remove_all(home_);
  }

  // Takes a list such as "C=/,D=/some/folder"; nullptr removes the variable instead. The variable
  // is changed before ResetDrives, so the drives are reset with the new list in place.
  static void MapDrives(const char* drives) {
    if (drives) setenv("PIVORA_DRIVES", drives, 1);
    else unsetenv("PIVORA_DRIVES");
    ResetDrives();
  }
  // Makes a folder under the temporary home whose DOS path (on C:) has
  // exactly `length` characters, and returns that path.
  std::string FolderOfLength(size_t length) const {
    // The home's path varies from run to run, so the last folder name is padded to reach the
    // length. With a base of 30 characters, separator included, a length of 60 adds 30 letters.
    // The length must be greater than the base's, since the subtraction is unsigned.
    const std::string base = DosPathOfHost(home_) + "\\";
    EXPECT_GT(length, base.size());
    const std::string dos = base + std::string(length - base.size(), 'p');
    std::filesystem::create_directories(HostPath(dos.c_str()));
    return dos;
  }

  // Returns void because the ASSERT macros leave the function with a plain return. On a second
  // call the assignment destroys the earlier dialog before the new one is created.
  void Open() {
    dialog_ = std::make_unique<ConfigDialog>(nullptr, "CONFIGUREDIALOG");
    ASSERT_TRUE(dialog_->Create());
    controls_ = HeadlessControlsOf(dialog_->HWindow);
    ASSERT_NE(controls_, nullptr);
    ASSERT_TRUE(controls_->Shown());
  }
  // Dispatches what the scripted input posted.
  static void Dispatch() {
    MSG msg;
    // PeekMessage does not wait, so the loop ends when the queue is empty. The limit of 100 stops
    // a dialog that keeps posting to itself from hanging the test.
    for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
  }
  // The dialog must end closed.
  void RunUntilClosed() {
    Dispatch();
    // A null HWindow marks the closed window. The ConfigDialog object itself lives on until the
    // next Open or TearDown, so it can still be asked.
    EXPECT_EQ(dialog_->HWindow, nullptr) << "the dialog is still open";
  }
  // Enter presses the default button, which is OK, unless another push button has the focus. Use
  // it only where the dialog is expected to close; a refused OK needs PressKey and Dispatch.
  void Ok() {
    controls_->PressKey(VK_RETURN);
    RunUntilClosed();
  }
  // Clearing first makes the result independent of what the field held when the dialog opened.
  void Replace(int id, const std::string& text) {
    controls_->Clear(id);
    controls_->Type(id, text);
  }
  std::string Field(int id) const {
    // Holds 79 characters and the terminator, so longer text comes back cut. Cases with longer
    // paths ask the controls for the text instead.
    char text[80];
    GetDlgItemText(dialog_->HWindow, id, text, sizeof text);
    return text;
  }
  int Check(int id) const { return static_cast<int>(SendDlgItemMessage(dialog_->HWindow, id, BM_GETCHECK, 0, 0)); }
  static void Write(const char* key, const char* value) { ProfileStore::WriteString(key, value, IniFile); }
  static std::string Read(const char* key) {
    char text[80];
    // The default tells a key that is absent from one stored with an empty value, which reads as
    // "".
    ProfileStore::ReadString(key, "<missing>", text, IniFile);
    return text;
  }
  bool IniFileExists() const { return std::filesystem::exists(home_ + "/Pivora.INI"); }

  std::string home_;
  // Owns the dialog. It stays set after the window closes.
  std::unique_ptr<ConfigDialog> dialog_;
  // Not owned: it belongs to the window of the current dialog and is fetched anew by Open.
  HeadlessControls* controls_ = nullptr;
};

TEST_F(ConfigDialogTest, WithoutIniFileShowsTheDefaults) {
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "C:\\");
  EXPECT_EQ(Field(IDC_DELAYTIME), "3");
  EXPECT_EQ(Check(IDC_ENABLEJPG), 1);
  EXPECT_EQ(Check(IDC_ENABLEGIF), 1);
  EXPECT_EQ(Check(IDC_ENABLEBMP), 1);
  EXPECT_EQ(Check(IDC_ENABLERND), 0);
  EXPECT_EQ(Check(IDC_ENABLEPNG), 1);
  EXPECT_EQ(Check(IDC_AUTOORIENT), 1);
  EXPECT_EQ(Check(IDC_FULLRESOLUTION), 1);
  EXPECT_EQ(Field(IDC_PASSWORD), "");
  EXPECT_EQ(Field(IDC_ROOTMESSAGE), "");
  // Showing the defaults must not write them; only OK creates the file.
  EXPECT_FALSE(IniFileExists());
}

TEST_F(ConfigDialogTest, DelayOf45ShowsAndStores30) {
  Write("DelayTime", "45");
  Open();
  // The upper limit already applies when the stored value is read, not just when OK writes it.
  EXPECT_EQ(Field(IDC_DELAYTIME), "30");
  Ok();
  EXPECT_EQ(Read("DelayTime"), "30");
}

// An empty root directory is not treated as a missing folder: OK accepts it and closes.
TEST_F(ConfigDialogTest, EmptyRootDirectoryShownEmptyAndLeftUnchanged) {
  Write("RootDirectory", "");
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "");
}

// An emptied field means "leave the stored folder alone", so OK closes without writing "" over it.
TEST_F(ConfigDialogTest, EmptiedRootDirectoryFieldLeavesTheStoredOne) {
  Write("RootDirectory", "D:\\PICS");
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "D:\\PICS");
  controls_->Clear(IDC_ROOTDIRECTORY);
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "D:\\PICS");
}

TEST_F(ConfigDialogTest, TypedFolderIsStoredWholeAsTyped) {
  const std::string sixty = FolderOfLength(60);
  const std::string longest = FolderOfLength(kMaxRootDirectory);
  // Lowers the drive letter along with the folder names. OK must still find the folder, and must
  // store this spelling and not the one on disk.
  std::string lowerCase = sixty;
  // tolower is defined only for unsigned char values and EOF, so a plain char that is negative has
  // to be cast first.
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string typed[] = {sixty, longest, HostPath(sixty.c_str()), lowerCase, "C:\\", "\\"};
  // The file is kept between rounds, so from the second round on the field opens with the path
  // stored by the round before.
  for (const std::string& path : typed) {
    SCOPED_TRACE(path);
    Open();
    Replace(IDC_ROOTDIRECTORY, path);
    EXPECT_EQ(Field(IDC_ROOTDIRECTORY), path);
    Ok();
    EXPECT_EQ(Read("RootDirectory"), path);
  }
}

TEST_F(ConfigDialogTest, FolderOnAMappedDriveIsStored) {
  std::filesystem::create_directories(home_ + "/photos/2023");
  // With this map d:\2023 leads to photos/2023 under the home. The small drive letter must work
  // and be stored as typed.
  MapDrives(("C=/,D=" + home_ + "/photos").c_str());
  Open();
  Replace(IDC_ROOTDIRECTORY, "d:\\2023");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "d:\\2023");
}

struct RefusedRoot {
  const char* name;
  const char* typed;    // "<80>": an existing folder of 80 characters
  const char* message;  // a part of what the dialog says
};
// Where it can, a row leaves a single reason to refuse: /etc/passwd exists but is a file, /tmp is
// a folder once the blank is gone, and 80 characters is one more than the limit.
const RefusedRoot kRefusedRoots[] = {
    {"missing folder", "C:\\no\\such\\folder", "There is no such folder."},
    {"a file, not a folder", "C:\\etc\\passwd", "There is no such folder"},
    {"existing folder of 80 characters", "<80>", "more than 79 characters"},
    {"blank at the end", "C:\\tmp ", "Blanks at the ends"},
    {"blank at the start", " C:\\tmp", "Blanks at the ends"},
    {"unmapped drive", "Q:\\pictures", "Drive Q: is not mapped"},
};

TEST_F(ConfigDialogTest, OkRefusesARootDirectoryItCannotStoreAndWritesNothing) {
  for (const RefusedRoot& c : kRefusedRoots) {
    SCOPED_TRACE(c.name);
    // Stored again in each round, because the round before ended with "new". It does not create
    // the INI file, as the check after the refusal relies on.
    StorePassword("kept");
    const std::string password = LoadStoredPassword();
    // The long path can only be built at run time, since its padding depends on the temporary
    // home.
    const std::string typed = std::string(c.typed) == "<80>" ? FolderOfLength(80) : c.typed;
    Open();
    // The other fields are changed as well, so that a dialog which wrote them before checking the
    // root directory would be caught.
    controls_->Click(IDC_ENABLEJPG);
    controls_->Click(IDC_FULLRESOLUTION);
    Replace(IDC_DELAYTIME, "20");
    Replace(IDC_PASSWORD, "new");
    Replace(IDC_ROOTDIRECTORY, typed);
    controls_->PressKey(VK_RETURN);
    Dispatch();
    // Fatal, because the checks below read fields of a window that must still exist.
    ASSERT_NE(dialog_->HWindow, nullptr) << "the dialog closed";
    EXPECT_NE(Field(IDC_ROOTMESSAGE).find(c.message), std::string::npos) << Field(IDC_ROOTMESSAGE);
    // Field returns at most 79 characters, so the path of 80 is compared without its last letter.
    // The shorter texts are compared whole.
    EXPECT_EQ(Field(IDC_ROOTDIRECTORY), typed.substr(0, 79));
    EXPECT_FALSE(IniFileExists());
    EXPECT_EQ(LoadStoredPassword(), password);
    // Put right, the same dialog stores everything.
    Replace(IDC_ROOTDIRECTORY, "C:\\");
    Ok();
    EXPECT_EQ(Read("RootDirectory"), "C:\\");
    EXPECT_EQ(Read("DelayTime"), "20");
    EXPECT_EQ(Read("FullResolution"), "0");  // the click cleared the ticked default
    EXPECT_TRUE(PasswordMatches(LoadStoredPassword(), "new"));
    // The next round must start from the defaults. With the file left, IniFileExists would be true
    // after the refusal, and the click on Full resolution would turn the stored 0 into 1.
    std::filesystem::remove(home_ + "/Pivora.INI");
  }
}

TEST_F(ConfigDialogTest, StoredMissingFolderIsShownAndRefusedUntilChanged) {
  Write("RootDirectory", "C:\\gone");
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "C:\\gone");
  // Not Ok(), which expects the dialog to close.
  controls_->PressKey(VK_RETURN);
  Dispatch();
  ASSERT_NE(dialog_->HWindow, nullptr);
  EXPECT_EQ(Field(IDC_ROOTMESSAGE), "There is no such folder.");
  controls_->Click(IDCANCEL);
  RunUntilClosed();
  EXPECT_EQ(Read("RootDirectory"), "C:\\gone");
}

struct DelayCase {
  const char* name;
  const char* typed;
  const char* stored;
};
// The range is 0 to 30: -3 becomes 0 and 31 becomes 30. Text without a number gives the default 3,
// not the stored 17; only an empty field keeps the 17.
const DelayCase kDelayCases[] = {
    {"negative clamps to 0", "-3", "0"},
    {"not a number stores 3", "abc", "3"},
    {"trailing letters ignored", "7s", "7"},
    {"above range clamps to 30", "31", "30"},
    {"leading blank", " 12", "12"},
    {"huge number clamps to 30", "999999999", "30"},
    {"empty leaves the stored delay", "", "17"},
};

TEST_F(ConfigDialogTest, OkStoresTheDelay) {
  for (const DelayCase& c : kDelayCases) {
    SCOPED_TRACE(c.name);
    // Set back in each round, so that a result of 17 can only come from the stored delay being
    // left alone.
    Write("DelayTime", "17");
    Open();
    Replace(IDC_DELAYTIME, c.typed);
    Ok();
    EXPECT_EQ(Read("DelayTime"), c.stored);
  }
}

// A stored value other than 0 counts as ticked. OK writes 0 or 1 for untouched boxes too, so 5, -2
// and 7 all end as 1.
TEST_F(ConfigDialogTest, CheckBoxesStoredAsZeroOrOne) {
  Write("EnableJPG", "5");
  Write("EnableGIF", "0");
  Write("EnableBMP", "-2");
  Write("EnableRND", "1");
  Write("EnablePNG", "0");
  Write("AutoOrient", "7");
  Write("FullResolution", "0");
  Open();
  EXPECT_EQ(Check(IDC_ENABLEJPG), 1);
  EXPECT_EQ(Check(IDC_ENABLEGIF), 0);
  EXPECT_EQ(Check(IDC_ENABLEPNG), 0);
  EXPECT_EQ(Check(IDC_AUTOORIENT), 1);
  EXPECT_EQ(Check(IDC_FULLRESOLUTION), 0);
  // A click flips the box: GIF, PNG and Full resolution go from 0 to 1, Random from 1 to 0.
  controls_->Click(IDC_ENABLEGIF);
  controls_->Click(IDC_ENABLERND);
  controls_->Click(IDC_ENABLEPNG);
  controls_->Click(IDC_FULLRESOLUTION);
  Ok();
  EXPECT_EQ(Read("EnableJPG"), "1");
  EXPECT_EQ(Read("EnableGIF"), "1");
  EXPECT_EQ(Read("EnableBMP"), "1");
  EXPECT_EQ(Read("EnableRND"), "0");
  EXPECT_EQ(Read("EnablePNG"), "1");
  EXPECT_EQ(Read("AutoOrient"), "1");
  EXPECT_EQ(Read("FullResolution"), "1");
}

TEST_F(ConfigDialogTest, NewerPictureTypesDefaultOnAndFollowTheFile) {
  // Only this key is in the file, so the HEIF and JXL boxes show what a missing key means. JXL is
  // not clicked, yet OK writes its 1.
  Write("EnableWEBP", "0");
  Open();
  EXPECT_EQ(Check(IDC_ENABLEHEIF), 1);
  EXPECT_EQ(Check(IDC_ENABLEWEBP), 0);
  EXPECT_EQ(Check(IDC_ENABLEJXL), 1);
  controls_->Click(IDC_ENABLEHEIF);
  controls_->Click(IDC_ENABLEWEBP);
  Ok();
  EXPECT_EQ(Read("EnableHEIF"), "0");
  EXPECT_EQ(Read("EnableWEBP"), "1");
  EXPECT_EQ(Read("EnableJXL"), "1");
}

// One box is ticked by default and the other by a stored 1. Cleared, both must be written as "0",
// since a missing key would read as ticked again.
TEST_F(ConfigDialogTest, PictureOptionsClearedAreStoredAsZero) {
  Write("FullResolution", "1");
  Open();
  EXPECT_EQ(Check(IDC_FULLRESOLUTION), 1);
  controls_->Click(IDC_AUTOORIENT);
  controls_->Click(IDC_FULLRESOLUTION);
  Ok();
  EXPECT_EQ(Read("AutoOrient"), "0");
  EXPECT_EQ(Read("FullResolution"), "0");
}

// Choices out of range show as the show reads them (off), the fade's time
// clamped; typed values are clamped to their range on OK.
TEST_F(ConfigDialogTest, ShowEffectsShownAndStoredWithinTheirRanges) {
  Write("Transition", "7");
  Write("TransitionTime", "9000");
  Write("Caption", "2");
  Write("Background", "1");
  Open();
  // A choice of 7 falls back to 0 and not to the highest choice, whereas the time of 9000 moves to
  // its limit of 5000.
  EXPECT_EQ(Field(IDC_TRANSITION), "0");
  EXPECT_EQ(Field(IDC_TRANSITIONTIME), "5000");
  EXPECT_EQ(Field(IDC_CAPTION), "2");
  EXPECT_EQ(Check(IDC_BACKGROUND), 1);
  Replace(IDC_TRANSITION, "1");
  Replace(IDC_TRANSITIONTIME, "-5");
  Replace(IDC_CAPTION, "9");
  controls_->Click(IDC_BACKGROUND);
  Ok();
  EXPECT_EQ(Read("Transition"), "1");
  EXPECT_EQ(Read("TransitionTime"), "0");
  // On OK a typed 9 moves to the highest caption choice, 3, instead of falling back to 0.
  EXPECT_EQ(Read("Caption"), "3");
  EXPECT_EQ(Read("Background"), "0");
}

// The Show section: the order as a word (by name and shuffled follow the
// Random box), favourites with their stars, pairs and the clock.
TEST_F(ConfigDialogTest, ShowSectionShownAndStored) {
  Write("Order", "on-this-day");
  Write("MinRating", "9");
  Write("Clock", "2");
  Write("PortraitPairs", "1");
  Open();
  // The field shows a number for the stored word: 3 for "on-this-day", 2 for "recent". MinRating
  // is limited to 5 and the clock to 2.
  EXPECT_EQ(Field(IDC_ORDER), "3");
  EXPECT_EQ(Field(IDC_MINRATING), "5");
  EXPECT_EQ(Field(IDC_CLOCK), "2");
  EXPECT_EQ(Check(IDC_PORTRAITPAIRS), 1);
  EXPECT_EQ(Check(IDC_FAVOURITES), 0);
  Replace(IDC_ORDER, "2");
  Replace(IDC_MINRATING, "3");
  Replace(IDC_CLOCK, "7");
  controls_->Click(IDC_FAVOURITES);
  controls_->Click(IDC_PORTRAITPAIRS);
  Ok();
  EXPECT_EQ(Read("Order"), "recent");
  EXPECT_EQ(Read("MinRating"), "3");
  EXPECT_EQ(Read("Clock"), "2");
  EXPECT_EQ(Read("Favourites"), "1");
  EXPECT_EQ(Read("PortraitPairs"), "0");
  // Order 0 has no word of its own: the Random box decides. The first OK stored that box as 0, so
  // one click ticks it and the order becomes "shuffle".
  Open();
  Replace(IDC_ORDER, "0");
  controls_->Click(IDC_ENABLERND);
  Ok();
  EXPECT_EQ(Read("Order"), "shuffle");
}

// OK without any change still writes the shown defaults, so that none of these keys reads as
// "<missing>".
TEST_F(ConfigDialogTest, OkOnANewFileWritesEveryKey) {
  Open();
  Ok();
  EXPECT_EQ(Read("EnableJPG"), "1");
  EXPECT_EQ(Read("EnableGIF"), "1");
  EXPECT_EQ(Read("EnableBMP"), "1");
  EXPECT_EQ(Read("EnableRND"), "0");
  EXPECT_EQ(Read("EnablePNG"), "1");
  EXPECT_EQ(Read("AutoOrient"), "1");
  EXPECT_EQ(Read("FullResolution"), "1");
  EXPECT_EQ(Read("DelayTime"), "3");
  EXPECT_EQ(Read("Transition"), "0");
  EXPECT_EQ(Read("TransitionTime"), "1000");
  EXPECT_EQ(Read("Caption"), "0");
  EXPECT_EQ(Read("Background"), "0");
  EXPECT_EQ(Read("RootDirectory"), "C:\\");
  EXPECT_EQ(LoadStoredPassword(), "");
}

TEST_F(ConfigDialogTest, TypedPasswordIsStoredHashedAndShownAsPlaceholder) {
  Open();
  controls_->Type(IDC_PASSWORD, "secret");
  Ok();
  const std::string stored = LoadStoredPassword();
  // The typed text must not appear anywhere in what is stored; it can only be checked through
  // PasswordMatches.
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_TRUE(PasswordMatches(stored, "secret"));
  Open();
  EXPECT_EQ(Field(IDC_PASSWORD), kPasswordPlaceholder);
}

TEST_F(ConfigDialogTest, PasswordPlaceholderKeptClearedAndReplaced) {
  StorePassword("first");
  const std::string first = LoadStoredPassword();

  Open();
  Ok();  // placeholder untouched
  // Compares the stored form itself. Had OK taken the placeholder for a new password, the value
  // would differ.
  EXPECT_EQ(LoadStoredPassword(), first);

  Open();
  Replace(IDC_PASSWORD, "second");
  Ok();
  EXPECT_TRUE(PasswordMatches(LoadStoredPassword(), "second"));
  EXPECT_FALSE(PasswordMatches(LoadStoredPassword(), "first"));

  Open();
  // An emptied field removes the password, unlike the root directory and delay fields, where empty
  // keeps the stored value.
  controls_->Clear(IDC_PASSWORD);
  Ok();
  EXPECT_EQ(LoadStoredPassword(), "");
  Open();
  EXPECT_EQ(Field(IDC_PASSWORD), "");
}

TEST_F(ConfigDialogTest, TypingAfterThePlaceholderStoresOnlyTheTypedText) {
  StorePassword("first");
  Open();
  // Type without Clear, unlike Replace: the placeholder must give way and not become the start of
  // the new password.
  controls_->Type(IDC_PASSWORD, "more");
  Ok();
  EXPECT_TRUE(PasswordMatches(LoadStoredPassword(), "more"));
}

// Browse, with a stand-in for the desktop's chooser that records what it was
// asked and answers a given host folder ("" as when the user cancels).
class ConfigDialogBrowseTest : public ConfigDialogTest {
 protected:
  void Browse(const std::string& answer) {
    // Reset so that an earlier Browse in the same dialog cannot satisfy the check below.
    asked_ = false;
    // The answer is captured by value because the chooser stays installed after Browse returns.
    controls_->SetFolderChooser([this, answer](const std::string& title, const std::string& start) {
      asked_ = true;
      title_ = title;
      start_ = start;
      return answer;
    });
    controls_->Click(IDC_BROWSE);
    Dispatch();
    ASSERT_TRUE(asked_) << "no chooser opened";
    ASSERT_NE(dialog_->HWindow, nullptr) << "Browse closed the dialog";
  }
  std::string Host(const std::string& dos) const { return HostPath(dos.c_str()); }

  bool asked_ = false;
  std::string title_, start_;
};

TEST_F(ConfigDialogBrowseTest, ChosenFolderIsPutInTheFieldAsThePlainPathAndStoredByOk) {
  const std::string folder = Host(FolderOfLength(60));
  Open();
  Browse(folder);
  EXPECT_EQ(title_, "Choose the picture folder");
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), folder);
  EXPECT_EQ(Field(IDC_ROOTMESSAGE), "");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), folder);
}

TEST_F(ConfigDialogBrowseTest, ChooserOpensOnTheFieldsFolderElseOnThePicturesFolder) {
  const std::string pictures = home_ + "/My Pictures";
  std::filesystem::create_directories(pictures);
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  const std::string folder = FolderOfLength(40);
  struct Start {
    std::string field;
    std::string expected;
  };
  // The chooser takes host paths, so the first row expects the folder's host form. A missing
  // folder and an empty field both fall back to the pictures folder.
  const Start starts[] = {
      {folder, Host(folder)},
      {"C:\\no\\such\\folder", pictures},
      {"", pictures},
  };
  Open();
  for (const Start& c : starts) {
    SCOPED_TRACE(c.field);
    Replace(IDC_ROOTDIRECTORY, c.field);
    Browse("");
    EXPECT_EQ(start_, c.expected);
    EXPECT_EQ(Field(IDC_ROOTDIRECTORY), c.field) << "a cancelled chooser changed the field";
  }
  // TearDown resets only the drives, so the case removes its own variable.
  unsetenv("XDG_PICTURES_DIR");
}

TEST_F(ConfigDialogBrowseTest, FolderUnderAMappedDriveTakesThatDrivesLetter) {
  std::filesystem::create_directories(home_ + "/photos/2023/Summer");
  MapDrives(("C=/,D=" + home_ + "/photos").c_str());
  Open();
  Browse(home_ + "/photos/2023/Summer");
  // The folder lies under C: (which is /) as well as under D:. The closer drive wins, and
  // photos/2023/Summer becomes D:\2023\Summer.
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "D:\\2023\\Summer");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "D:\\2023\\Summer");
}

TEST_F(ConfigDialogBrowseTest, FolderOnNoDriveLeavesTheFieldAndSaysSo) {
  // C: now covers only the temporary home, so /usr lies outside the one mapped drive.
  MapDrives(("C=" + home_).c_str());
  Open();
  Browse("/usr");
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "C:\\");
  EXPECT_EQ(Field(IDC_ROOTMESSAGE), "No drive leads to the folder chosen.");
}

TEST_F(ConfigDialogBrowseTest, FolderTooLongToKeepIsShownWholeAndRefusedByOk) {
  const std::string folder = FolderOfLength(120);
  Open();
  Browse(Host(folder));
  // Asks the controls directly, because Field would cut the path to 79 characters. The warning
  // below already shows after Browse, before OK is pressed.
  EXPECT_EQ(controls_->GetText(IDC_ROOTDIRECTORY), Host(folder));
  EXPECT_NE(Field(IDC_ROOTMESSAGE).find("more than 79 characters"), std::string::npos);
  controls_->PressKey(VK_RETURN);
  Dispatch();
  EXPECT_NE(dialog_->HWindow, nullptr);
  EXPECT_FALSE(IniFileExists());
}

// Template order, which is the tab order: the controls the dialog had first,
// then those added later.
const int kTabOrder[] = {IDC_ROOTDIRECTORY, IDC_DELAYTIME,  IDC_ENABLEJPG,  IDC_ENABLEBMP,      IDC_ENABLEGIF,
                         IDC_ENABLERND,     IDOK,           IDC_PASSWORD,   IDC_ENABLEPNG,      IDC_ENABLEHEIF,
                         IDC_ENABLEWEBP,    IDC_ENABLEJXL,  IDC_AUTOORIENT, IDC_FULLRESOLUTION, IDC_BROWSE,
                         IDCANCEL,          IDC_TRANSITION, IDC_TRANSITIONTIME, IDC_CAPTION,    IDC_BACKGROUND,
                         IDC_STARTAUTOMATICALLY, IDC_STARTAFTER, IDC_LOCKAFTER,
                         IDC_ORDER,         IDC_FAVOURITES, IDC_MINRATING,  IDC_PORTRAITPAIRS,  IDC_CLOCK};

TEST_F(ConfigDialogTest, TabVisitsTheControlsInTemplateOrderBothWays) {
  Open();
  const size_t count = std::size(kTabOrder);
  // Runs one step past the last control to check that Tab wraps to the first. The final press
  // leaves the focus on the second control, at index 1.
  for (size_t i = 0; i <= count; ++i) {
    SCOPED_TRACE("forward step " + std::to_string(i));
    EXPECT_EQ(controls_->Focused(), kTabOrder[i % count]);
    controls_->PressKey(VK_TAB);
  }
  // Starts at i = count, where the first Shift+Tab goes from index 1 back to 0, then wraps to the
  // last control and walks down. Testing before the decrement ends the unsigned count after 0.
  for (size_t i = count + 1; i-- > 0;) {
    controls_->PressKey(VK_TAB, true);
    SCOPED_TRACE("backward step " + std::to_string(i));
    EXPECT_EQ(controls_->Focused(), kTabOrder[i % count]);
  }
}

TEST_F(ConfigDialogTest, KeyboardReachesTheAddedControls) {
  auto tabTo = [this](int id) {
    // At most one full round of the tab order, so an unreachable control fails the assertion below
    // instead of looping forever.
    for (size_t i = 0; i < std::size(kTabOrder) && controls_->Focused() != id; ++i) controls_->PressKey(VK_TAB);
    ASSERT_EQ(controls_->Focused(), id);
  };
  Open();
  tabTo(IDC_FULLRESOLUTION);
  controls_->PressKey(VK_SPACE);  // clears the ticked default
  EXPECT_EQ(Check(IDC_FULLRESOLUTION), 0);
  tabTo(IDC_BROWSE);
  bool asked = false;
  controls_->SetFolderChooser([&asked](const std::string&, const std::string&) {
    asked = true;
    return std::string();
  });
  controls_->PressKey(VK_RETURN);  // a focused push button is the one Enter presses
  Dispatch();
  EXPECT_TRUE(asked);
  ASSERT_NE(dialog_->HWindow, nullptr);
  tabTo(IDCANCEL);
  // Enter goes to the focused Cancel and not to the default OK, so the cleared box is not stored.
  controls_->PressKey(VK_RETURN);
  RunUntilClosed();
  EXPECT_FALSE(IniFileExists());
}

struct CloseCase {
  const char* name;
  // A plain function pointer, which lambdas without captures convert to. It is handed the controls
  // because each Open makes new ones.
  void (*close)(HeadlessControls*);
};
const CloseCase kCloseCases[] = {
    {"Cancel button", [](HeadlessControls* c) { c->Click(IDCANCEL); }},
    {"Escape", [](HeadlessControls* c) { c->PressKey(VK_ESCAPE); }},
    {"system menu Close", [](HeadlessControls* c) { c->CloseBox(); }},
};

TEST_F(ConfigDialogTest, CancelEscapeAndCloseStoreNothing) {
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    // Puts just this key in the file, so the "<missing>" checks below show that closing added no
    // others.
    Write("DelayTime", "9");
    StorePassword("kept");
    const std::string password = LoadStoredPassword();
    Open();
    Replace(IDC_DELAYTIME, "20");
    Replace(IDC_ROOTDIRECTORY, "/elsewhere");
    controls_->Click(IDC_ENABLEJPG);
    controls_->Click(IDC_AUTOORIENT);
    controls_->Clear(IDC_PASSWORD);
    c.close(controls_);
    RunUntilClosed();
    EXPECT_EQ(Read("DelayTime"), "9");
    EXPECT_EQ(Read("RootDirectory"), "<missing>");
    EXPECT_EQ(Read("EnableJPG"), "<missing>");
    EXPECT_EQ(Read("AutoOrient"), "<missing>");
    EXPECT_EQ(LoadStoredPassword(), password);
  }
}

struct CapacityCase {
  const char* name;
  int id;
  size_t capacity;  // (width - 4) / 4 characters
};
// (40 - 4) / 4 = 9 and (112 - 4) / 4 = 27. The 60 digits typed are more than either field takes,
// so the rest must be dropped.
const CapacityCase kCapacities[] = {
    {"delay, 40 units", IDC_DELAYTIME, 9},
    {"password, 112 units", IDC_PASSWORD, 27},
};

TEST_F(ConfigDialogTest, FieldsTakeOnlyWhatFitsTheirWidth) {
  Open();
  for (const CapacityCase& c : kCapacities) {
    SCOPED_TRACE(c.name);
    Replace(c.id, std::string(60, '9'));
    EXPECT_EQ(Field(c.id), std::string(c.capacity, '9'));
  }
}

TEST_F(ConfigDialogTest, RootDirectoryFieldScrollsAndTakesLongPathsWhole) {
  Open();
  // 303 characters, in a field as wide as the password's, which stops at 27. The difference is
  // that this one scrolls.
  const std::string path = "C:\\" + std::string(300, 'x');
  Replace(IDC_ROOTDIRECTORY, path);
  EXPECT_EQ(controls_->GetText(IDC_ROOTDIRECTORY), path);
}

TEST_F(ConfigDialogTest, ClosingTheMainDialogEndsTheProgram) {
  struct App : TApplication {
    App() : TApplication("ScreenSaver.Pivora", nullptr, nullptr, "/c", SW_SHOW) {}
    void InitMainWindow() override { MainWindow = new ConfigDialog(nullptr, "CONFIGUREDIALOG"); }
    void IdleAction() override {
      // Presses Enter once, at the first idle call, when the main window exists. The default delay
      // read at the end proves that OK ran and the dialog did not merely close.
      if (++idle == 1) HeadlessControlsOf(MainWindow->HWindow)->PressKey(VK_RETURN);
      // Turns an endless loop into a failure: the exit code 99 then shows up in Status.
      if (idle == 1000) PostQuitMessage(99);  // the dialog failed to end the loop
    }
    int idle = 0;
  };
  App app;
  app.Run();
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(Read("DelayTime"), "3");
}

}  // namespace

// "Start automatically" writes the user's autostart entry for the watcher and
// takes it away again; the idle time is stored as typed, within its range.
// systemctl is kept out of reach, so the test never touches a real session.
TEST_F(ConfigDialogTest, StartAutomaticallyWritesAndRemovesTheAutostartEntry) {
  const std::string config = home_ + "/config";
  const std::string entry = config + "/autostart/pivora-watch.desktop";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Copied into a string before setenv replaces the variable; an unset PATH becomes "", as a
  // string cannot be built from null.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (home_ + "/no-programs").c_str(), 1);
  Open();
  EXPECT_EQ(Check(IDC_STARTAUTOMATICALLY), 0);
  EXPECT_EQ(Field(IDC_STARTAFTER), "5");
  EXPECT_EQ(Field(IDC_LOCKAFTER), "0") << "no lock unless asked for";
  controls_->Click(IDC_STARTAUTOMATICALLY);
  Replace(IDC_STARTAFTER, "12");
  Replace(IDC_LOCKAFTER, "30");
  Ok();
  EXPECT_EQ(Read("StartAfterMinutes"), "12");
  EXPECT_EQ(Read("LockAfterMinutes"), "30");
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" --watch\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nHidden=false\n"), std::string::npos) << text;
  Open();
  EXPECT_EQ(Check(IDC_STARTAUTOMATICALLY), 1);
  controls_->Click(IDC_STARTAUTOMATICALLY);
  // 5000 minutes is limited to 1440, which is a whole day (24 * 60), and -3 to 0.
  Replace(IDC_STARTAFTER, "5000");
  Replace(IDC_LOCKAFTER, "-3");
  Ok();
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(Read("StartAfterMinutes"), "1440");
  EXPECT_EQ(Read("LockAfterMinutes"), "0") << "clamped to its range";
  // The fixture does not look after these variables, so the case puts them back itself.
  setenv("PATH", path.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

