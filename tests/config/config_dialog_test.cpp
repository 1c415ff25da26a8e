// The settings dialog through the headless controls: what it shows when it
// opens, what OK stores, and that Escape and Close store nothing. Every case
// runs in a fresh PIVORA_HOME holding the INI file and registration database.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_dialog.h"
#include "platform/dialog/headless_controls.h"
#include "settings/password.h"
#include "settings/profile_store.h"
#include "support/temp_home.h"

namespace {

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempHome("config");
    ASSERT_FALSE(home_.empty());
    std::strcpy(gApplicationName, "Pivora");
    std::strcpy(gIniFileName, "Pivora.INI");
    ResetWindowLayerForTesting();
    SetDialogControlsFactory(nullptr);
  }
  void TearDown() override {
    dialog_.reset();
    ResetWindowLayerForTesting();
    std::filesystem::remove_all(home_);
  }

  void Open() {
    dialog_ = std::make_unique<ConfigDialog>(nullptr, "CONFIGUREDIALOG");
    ASSERT_TRUE(dialog_->Create());
    controls_ = HeadlessControlsOf(dialog_->HWindow);
    ASSERT_NE(controls_, nullptr);
    ASSERT_TRUE(controls_->Shown());
  }
  // Dispatches what the scripted input posted; the dialog must end closed.
  void RunUntilClosed() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    EXPECT_EQ(dialog_->HWindow, nullptr) << "the dialog is still open";
  }
  void Ok() {
    controls_->PressKey(VK_RETURN);
    RunUntilClosed();
  }
  void Replace(int id, const std::string& text) {
    controls_->Clear(id);
    controls_->Type(id, text);
  }
  std::string Field(int id) const {
    char text[80];
    GetDlgItemText(dialog_->HWindow, id, text, sizeof text);
    return text;
  }
  int Check(int id) const { return static_cast<int>(SendDlgItemMessage(dialog_->HWindow, id, BM_GETCHECK, 0, 0)); }
  static void Write(const char* key, const char* value) { ProfileStore::WriteString(key, value, IniFile); }
  static std::string Read(const char* key) {
    char text[80];
    ProfileStore::ReadString(key, "<missing>", text, IniFile);
    return text;
  }
  bool IniFileExists() const { return std::filesystem::exists(home_ + "/Pivora.INI"); }

  std::string home_;
  std::unique_ptr<ConfigDialog> dialog_;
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
  EXPECT_EQ(Field(IDC_PASSWORD), "");
  EXPECT_FALSE(IniFileExists());
}

TEST_F(ConfigDialogTest, DelayOf45ShowsAndStores30) {
  Write("DelayTime", "45");
  Open();
  EXPECT_EQ(Field(IDC_DELAYTIME), "30");
  Ok();
  EXPECT_EQ(Read("DelayTime"), "30");
}

TEST_F(ConfigDialogTest, EmptyRootDirectoryShownEmptyAndLeftUnchanged) {
  Write("RootDirectory", "");
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "");
}

TEST_F(ConfigDialogTest, EmptiedRootDirectoryFieldLeavesTheStoredOne) {
  Write("RootDirectory", "D:\\PICS");
  Open();
  EXPECT_EQ(Field(IDC_ROOTDIRECTORY), "D:\\PICS");
  controls_->Clear(IDC_ROOTDIRECTORY);
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "D:\\PICS");
}

TEST_F(ConfigDialogTest, TypedRootDirectoryIsStoredAsTyped) {
  Open();
  Replace(IDC_ROOTDIRECTORY, "/no/such/folder");
  Ok();
  EXPECT_EQ(Read("RootDirectory"), "/no/such/folder");
}

struct DelayCase {
  const char* name;
  const char* typed;
  const char* stored;
};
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
    Write("DelayTime", "17");
    Open();
    Replace(IDC_DELAYTIME, c.typed);
    Ok();
    EXPECT_EQ(Read("DelayTime"), c.stored);
  }
}

TEST_F(ConfigDialogTest, CheckBoxesStoredAsZeroOrOne) {
  Write("EnableJPG", "5");
  Write("EnableGIF", "0");
  Write("EnableBMP", "-2");
  Write("EnableRND", "1");
  Write("EnablePNG", "0");
  Open();
  EXPECT_EQ(Check(IDC_ENABLEJPG), 1);
  EXPECT_EQ(Check(IDC_ENABLEGIF), 0);
  EXPECT_EQ(Check(IDC_ENABLEPNG), 0);
  controls_->Click(IDC_ENABLEGIF);
  controls_->Click(IDC_ENABLERND);
  controls_->Click(IDC_ENABLEPNG);
  Ok();
  EXPECT_EQ(Read("EnableJPG"), "1");
  EXPECT_EQ(Read("EnableGIF"), "1");
  EXPECT_EQ(Read("EnableBMP"), "1");
  EXPECT_EQ(Read("EnableRND"), "0");
  EXPECT_EQ(Read("EnablePNG"), "1");
}

TEST_F(ConfigDialogTest, OkOnANewFileWritesEveryKey) {
  Open();
  Ok();
  EXPECT_EQ(Read("EnableJPG"), "1");
  EXPECT_EQ(Read("EnableGIF"), "1");
  EXPECT_EQ(Read("EnableBMP"), "1");
  EXPECT_EQ(Read("EnableRND"), "0");
  EXPECT_EQ(Read("EnablePNG"), "1");
  EXPECT_EQ(Read("DelayTime"), "3");
  EXPECT_EQ(Read("RootDirectory"), "C:\\");
  EXPECT_EQ(LoadStoredPassword(), "");
}

TEST_F(ConfigDialogTest, TypedPasswordIsStoredHashedAndShownAsPlaceholder) {
  Open();
  controls_->Type(IDC_PASSWORD, "secret");
  Ok();
  const std::string stored = LoadStoredPassword();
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
  EXPECT_EQ(LoadStoredPassword(), first);

  Open();
  Replace(IDC_PASSWORD, "second");
  Ok();
  EXPECT_TRUE(PasswordMatches(LoadStoredPassword(), "second"));
  EXPECT_FALSE(PasswordMatches(LoadStoredPassword(), "first"));

  Open();
  controls_->Clear(IDC_PASSWORD);
  Ok();
  EXPECT_EQ(LoadStoredPassword(), "");
  Open();
  EXPECT_EQ(Field(IDC_PASSWORD), "");
}

TEST_F(ConfigDialogTest, TypingAfterThePlaceholderStoresOnlyTheTypedText) {
  StorePassword("first");
  Open();
  controls_->Type(IDC_PASSWORD, "more");
  Ok();
  EXPECT_TRUE(PasswordMatches(LoadStoredPassword(), "more"));
}

struct CloseCase {
  const char* name;
  void (*close)(HeadlessControls*);
};
const CloseCase kCloseCases[] = {
    {"Escape", [](HeadlessControls* c) { c->PressKey(VK_ESCAPE); }},
    {"system menu Close", [](HeadlessControls* c) { c->CloseBox(); }},
};

TEST_F(ConfigDialogTest, EscapeAndCloseStoreNothing) {
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    Write("DelayTime", "9");
    StorePassword("kept");
    const std::string password = LoadStoredPassword();
    Open();
    Replace(IDC_DELAYTIME, "20");
    Replace(IDC_ROOTDIRECTORY, "/elsewhere");
    controls_->Click(IDC_ENABLEJPG);
    controls_->Clear(IDC_PASSWORD);
    c.close(controls_);
    RunUntilClosed();
    EXPECT_EQ(Read("DelayTime"), "9");
    EXPECT_EQ(Read("RootDirectory"), "<missing>");
    EXPECT_EQ(Read("EnableJPG"), "<missing>");
    EXPECT_EQ(LoadStoredPassword(), password);
  }
}

struct CapacityCase {
  const char* name;
  int id;
  size_t capacity;  // (width - 4) / 4 characters
};
const CapacityCase kCapacities[] = {
    {"root directory, 112 units", IDC_ROOTDIRECTORY, 27},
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

TEST_F(ConfigDialogTest, ClosingTheMainDialogEndsTheProgram) {
  struct App : TApplication {
    App() : TApplication("ScreenSaver.Pivora", nullptr, nullptr, "/c", SW_SHOW) {}
    void InitMainWindow() override { MainWindow = new ConfigDialog(nullptr, "CONFIGUREDIALOG"); }
    void IdleAction() override {
      if (++idle == 1) HeadlessControlsOf(MainWindow->HWindow)->PressKey(VK_RETURN);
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
