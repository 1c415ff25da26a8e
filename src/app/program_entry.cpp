// The program entry: program-wide objects made in a fixed order, the
// application run, and everything torn down again in a fixed order.
#include "app/saver_app.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "show/list/picture_list.h"
#include "show/list/show_place.h"

int PivoraMain(HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine, int cmdShow) {
  BuildErrorShares();
  // The shows of several monitors start in the same second and must shuffle apart.
  SeedRandom(MixSeed(CurrentTimeSeconds(), ProcessId()));
  gPictureList.Clear();
  LoadSettings("Pivora", &gSettings);
  auto* app = new SaverApp("ScreenSaver.Pivora", instance, prevInstance, cmdLine, cmdShow);
  gPictureStore = PictureStore::Create();
  gDisplayMapper = DisplayMapper::Create();
  gMapperState.displayPalette = nullptr;
  SetUpRowBitmapInfo();
  app->Run();
  SaveShowPlace();

  if (gMapperState.displayPalette) {
    DeleteObject(gMapperState.displayPalette);
    gMapperState.displayPalette = nullptr;
  }
  DisplayMapper::Destroy(gDisplayMapper);
  gDisplayMapper = nullptr;
  PictureStore::Destroy(gPictureStore);
  gPictureStore = nullptr;
  SaveSettingsOnExit(&gSettings);
  gPictureList.Clear();
  const int status = app->Status;
  delete app;
  return status;
}
