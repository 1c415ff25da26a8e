// The one-time legacy import from WIN.INI and the file-type registration
// with the viewer found on the search path.
#include "settings/import_and_register.h"
#include "settings_fixture.h"

namespace {

class Import : public SettingsTest {};

TEST_F(Import, FirstRunWithoutLegacySectionWritesEmptyKeys) {
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(Registered("Corvanta"), "Corvanta Settings");
  // The five keys are written even though there was nothing to import, each with an empty value.
  EXPECT_EQ(Read("home/Pivora.INI"), "[Pivora]\nRootDirectory=\nDelayTime=\nEnableJPG=\nEnableGIF=\nEnableBMP=\n");
  SaverOptions o;
  ReadSaverOptions(&o);
  // An empty value counts as absent for these options: DelayTime falls back to 3 and EnableJPG to
  // 1.
  EXPECT_EQ(o.DelayTime, 3);
  EXPECT_EQ(o.EnableJPG, 1);
  char root[80];
  // For strings the opposite holds: the key exists, so its empty value is returned and the default
  // "C:\" is not used.
  ProfileStore::ReadString("RootDirectory", "C:\\", root, IniFile);
  EXPECT_STREQ(root, "");
}

TEST_F(Import, CopiesOnFirstRunOnly) {
  // The lower-case section name still matches. EnableRND is not one of the five imported keys and
  // is dropped, and the output has RootDirectory first although DelayTime comes first here.
  Write("home/WIN.INI", "[corvanta]\nDelayTime=10\nRootDirectory=D:\\PICS\nEnableRND=1\n");
  Settings s;
  LoadSettings("Pivora", &s);
  const std::string first = Read("home/Pivora.INI");
  EXPECT_EQ(first, "[Pivora]\nRootDirectory=D:\\PICS\nDelayTime=10\nEnableJPG=\nEnableGIF=\nEnableBMP=\n");
  // Changed legacy values make a repeated import visible: the second load must leave the INI file
  // byte for byte as the first one wrote it.
  Write("home/WIN.INI", "[Corvanta]\nDelayTime=20\nEnableGIF=0\n");
  LoadSettings("Pivora", &s);
  EXPECT_EQ(Read("home/Pivora.INI"), first);
}

TEST_F(Import, KeepsValuesAlreadyInTheIniFile) {
  Write("home/Pivora.INI", "[Pivora]\nRootDirectory=C:\\MINE\nDelayTime=7\n");
  // DelayTime is in both files and the legacy 10 replaces the 7. RootDirectory is only in the INI
  // file, so C:\MINE survives, and the keys found in neither are added empty.
  Write("home/WIN.INI", "[Corvanta]\nDelayTime=10\n");
  Settings s;
  LoadSettings("Pivora", &s);
  EXPECT_EQ(Read("home/Pivora.INI"),
            "[Pivora]\nRootDirectory=C:\\MINE\nDelayTime=10\nEnableJPG=\nEnableGIF=\nEnableBMP=\n");
}

TEST_F(Import, SkippedWhenClassKeyExists) {
  RegSetValue(HKEY_CLASSES_ROOT, "Corvanta\\license\\Password", REG_SZ, "", 0);  // creates "Corvanta" too
  Write("home/WIN.INI", "[Corvanta]\nDelayTime=10\n");
  ImportLegacySettings();
  EXPECT_FALSE(Exists("home/Pivora.INI"));
  // An empty string means the key exists without a value, unlike "<missing>". The import therefore
  // did not write its own "Corvanta Settings" mark either.
  EXPECT_EQ(Registered("Corvanta"), "");
}

// The folder that holds the viewer and the two commands expected in the registry, where
// "<missing>" means that nothing may be registered.
struct RegisterCase {
  const char* name;
  const char* folder;  // below D:
  const char* open;
  const char* print;
};

class Register : public SettingsTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(Register, CommandsAndExtensions) {
  const RegisterCase& c = GetParam();
  Write(std::string("d/") + c.folder + "/CORVANTA.EXE", "");
  // The viewer is written only for the second entry, so the search has to go past the first. It
  // must also split the list at the colon after "empty" but not at the one in "D:".
  setenv("PATH", (root + "/empty:D:\\" + c.folder).c_str(), 1);
  RegisterFileTypes();
  EXPECT_EQ(Registered("Corvanta\\shell\\open\\command"), c.open);
  EXPECT_EQ(Registered("Corvanta\\shell\\print\\command"), c.print);
  // Registration is all or nothing. With 58 x's the open command would take 3 + 58 + 13 + 3 = 77
  // characters and fit, yet the 80 of the print command keep it and the extensions out as well.
  const bool registered = std::string(c.open) != "<missing>";
  for (const char* ext : {".GIF", ".BMP", ".DIB", ".JPG", ".SLI"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(Registered(ext), registered ? "Corvanta" : "<missing>");
  }
}

// "D:\" (3) + folder + "\CORVANTA.EXE" (13) + " -p %1" (6): 79 characters for 57 x's, 80 for 58.
INSTANTIATE_TEST_SUITE_P(
    Cases, Register,
    ::testing::Values(RegisterCase{"plain", "VIEW", "D:\\VIEW\\CORVANTA.EXE %1", "D:\\VIEW\\CORVANTA.EXE -p %1"},
                      RegisterCase{"blank_in_path", "MY VIEW", "\"D:\\MY VIEW\\CORVANTA.EXE\" %1",
                                   "\"D:\\MY VIEW\\CORVANTA.EXE\" -p %1"},
                      RegisterCase{"longest_that_fits", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                   "D:\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\CORVANTA.EXE %1",
                                   "D:\\xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\CORVANTA.EXE -p %1"},
                      RegisterCase{"too_long", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                   "<missing>", "<missing>"}),
    [](const auto& info) { return std::string(info.param.name); });

class RegisterOnce : public SettingsTest {};

TEST_F(RegisterOnce, NothingWhenOpenCommandExistsOrViewerMissing) {
  RegisterFileTypes();  // viewer nowhere on the path
  EXPECT_EQ(Registered(".GIF"), "<missing>");
  EXPECT_EQ(Registered("Corvanta\\shell\\open\\command"), "<missing>");
  Write("d/VIEW/CORVANTA.EXE", "");
  setenv("PATH", "D:\\VIEW", 1);
  // An open command that is already there stops the whole registration, although the viewer can
  // now be found: no print command or .JPG entry appears and .GIF keeps its owner. The lengths 8
  // and 9 count the characters without the terminating null.
  RegSetValue(HKEY_CLASSES_ROOT, "Corvanta\\shell\\open\\command", REG_SZ, "other %1", 8);
  RegSetValue(HKEY_CLASSES_ROOT, ".GIF", REG_SZ, "Elsewhere", 9);
  RegisterFileTypes();
  EXPECT_EQ(Registered(".GIF"), "Elsewhere");
  EXPECT_EQ(Registered(".JPG"), "<missing>");
  EXPECT_EQ(Registered("Corvanta\\shell\\open\\command"), "other %1");
  EXPECT_EQ(Registered("Corvanta\\shell\\print\\command"), "<missing>");
}

}  // namespace
