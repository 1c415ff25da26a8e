// Motion photos and Live Photos: the clip a phone keeps in or beside the
// still plays once as the picture arrives, then the still stands; with
// LivePhotos off only the still shows; lengths that point outside the file
// and XMP with entities leave just the still.
#include <string>
#include <vector>

#include "video/clip_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// The JPEG with an XMP packet in an APP1 segment just after its SOI.
std::string WithXmp(const std::string& jpeg, const std::string& xmp) {
  const std::string body = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + xmp;
  const size_t length = body.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + body + jpeg.substr(2);
}

std::string Packet(const std::string& description, const std::string& inside = "") {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
         "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
         "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" " +
         description + ">" + inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Motion Photo 1.0: the still, then the clip as the directory's last item.
std::string DirectoryXmp(uint64_t clipLength, uint64_t padding = 0) {
  return Packet("GCamera:MotionPhoto=\"1\" GCamera:MotionPhotoVersion=\"1\"",
                "<Container:Directory><rdf:Seq>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" Item:Semantic=\"Primary\" "
                "Item:Length=\"0\" Item:Padding=\"" + std::to_string(padding) + "\"/></rdf:li>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"video/mp4\" Item:Semantic=\"MotionPhoto\" "
                "Item:Length=\"" + std::to_string(clipLength) + "\"/></rdf:li></rdf:Seq></Container:Directory>");
}

// A Samsung trailer: the clip's record, then the SEF directory naming it.
std::string SefTrailer(const std::string& clip) {
  const std::string name = "MotionPhoto_Data";
  const std::string record = std::string("\0\0\x30\x0A", 4) + Le32(uint32_t(name.size())) + name + clip;
  const std::string directory = "SEFH" + Le32(106) + Le32(1) + std::string("\0\0\x30\x0A", 4) +
                                Le32(uint32_t(record.size())) + Le32(uint32_t(record.size()));
  return record + directory + Le32(uint32_t(directory.size())) + "SEFT";
}

class MotionPhoto : public ClipRun {
 protected:
  void SetUp() override {
    ClipRun::SetUp();
    if (IsSkipped()) return;
    MakeClip(work_ / "clip.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red", "lime", "blue"});
    MakeStill(work_ / "still.jpg", "yellow");
    clip_ = Bytes(work_ / "clip.mp4");
    still_ = Bytes(work_ / "still.jpg");
  }

  // Writes the phone's files for one kind into pictures/.
  void WriteKind(const std::string& kind) {
    if (kind == "directory") Write(Pictures() / "PXL_1.jpg", WithXmp(still_, DirectoryXmp(clip_.size())) + clip_);
    if (kind == "padded")
      Write(Pictures() / "PXL_2.jpg", WithXmp(still_, DirectoryXmp(clip_.size(), 16)) + std::string(16, '\0') + clip_);
    if (kind == "microvideo")
      Write(Pictures() / "MVIMG_1.jpg",
            WithXmp(still_, Packet("GCamera:MicroVideo=\"1\" GCamera:MicroVideoVersion=\"1\" GCamera:MicroVideoOffset=\"" +
                                   std::to_string(clip_.size()) + "\"")) + clip_);
    if (kind == "samsung") Write(Pictures() / "20240101_1.jpg", still_ + SefTrailer(clip_));
    if (kind == "marker") Write(Pictures() / "20240101_2.jpg", still_ + "MotionPhoto_Data" + clip_);
    if (kind == "pair") {
      Write(Pictures() / "IMG_0001.jpg", still_);
      Write(Pictures() / "IMG_0001.MOV", clip_);
    }
  }

  std::string clip_, still_;
};

class MotionKinds : public MotionPhoto, public ::testing::WithParamInterface<const char*> {};

TEST_P(MotionKinds, PlaysItsClipThenHoldsTheStill) {
  WriteKind(GetParam());
  ASSERT_EQ(Show("--quit-after=1"), 0) << err_;
  const std::vector<std::string> colours = CentreColours();
  EXPECT_EQ(Runs(colours), (std::vector<std::string>{"red", "green", "blue", "yellow"})) << err_;
  EXPECT_GE(colours.size(), 60u);
  EXPECT_EQ(Frames().back().interim, -1);  // the still is the picture
}

TEST_P(MotionKinds, WithoutLivePhotosOnlyTheStillShows) {
  WriteKind(GetParam());
  ASSERT_EQ(Show("--no-live-photos --quit-after=1"), 0) << err_;
  EXPECT_EQ(CentreColours(), std::vector<std::string>{"yellow"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, MotionKinds,
                         ::testing::Values("directory", "padded", "microvideo", "samsung", "marker", "pair"));

TEST_F(MotionPhoto, PairedClipIsNeverShownOnItsOwn) {
  WriteKind("pair");
  MakeStill(Pictures() / "z.png", "magenta");
  ASSERT_EQ(Show("--videos --quit-after=2"), 0) << err_;
  std::vector<std::string> wholes;
  for (const ShownFrame& f : Frames())
    if (f.interim < 0) wholes.push_back(ColourName(ReadPng(f.file).Centre()));
  EXPECT_EQ(wholes, (std::vector<std::string>{"yellow", "magenta"}));
}

// Each leaves the still alone on the screen, at once.
TEST_F(MotionPhoto, HostileDirectoriesLeaveTheStill) {
  // Entities declared before the packet and used inside it: a billion
  // laughs, and one that names a file.
  std::string laughs = "<!DOCTYPE x [<!ENTITY l0 \"laugh\">";
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string ten;
      for (int j = 0; j < 10; ++j) ten += "&l" + std::to_string(i - 1) + ";";
      return ten;
    }() + "\">";
  laughs += "]>";
  auto using_ = [](const std::string& xmp, const std::string& entity) {
    std::string packet = xmp;
    packet.replace(packet.rfind("Item:Length=\"") + 13, 0, entity);
    return packet;
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"longer.jpg", WithXmp(still_, DirectoryXmp(uint64_t(1) << 40)) + clip_},
      {"largest.jpg", WithXmp(still_, DirectoryXmp(uint64_t(-1))) + clip_},
      {"micro.jpg", WithXmp(still_, Packet("GCamera:MicroVideo=\"1\" GCamera:MicroVideoOffset=\"99999999999\"")) + clip_},
      {"laughs.jpg", WithXmp(still_, laughs + using_(DirectoryXmp(0), "&l9;")) + clip_},
      {"external.jpg", WithXmp(still_, "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
                                           using_(DirectoryXmp(0), "&e;")) + clip_},
      {"sef.jpg", still_ + "\xFF\xFF\xFF\x7FSEFT"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    fs::remove_all(Pictures());
    fs::create_directories(Pictures());
    Write(Pictures() / name, bytes);
    ASSERT_EQ(Show("--quit-after=1"), 0) << err_;
    EXPECT_EQ(CentreColours(), std::vector<std::string>{"yellow"});
  }
}

}  // namespace
