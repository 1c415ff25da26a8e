// The catalogue beside the show. Once the walk is complete, a worker of the
// lowest priority fills the catalogue for the whole list (a bounded number
// of files read a second) and hands back a note per list entry through one
// slot. Each round of an order is made on a thread of its own while the
// round before is shown, so a pick is one step, whatever the list's size.
// The first picture never waits for the catalogue: only an order that needs
// the notes holds the show back, and only for a short while.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_fill.h"
#include "show/list/path_table.h"
#include "show/list/portrait_partner.h"

struct CatalogueSlot;

class CatalogueOrder {
 public:
  CatalogueOrder() = default;
  CatalogueOrder(const CatalogueOrder&) = delete;
  CatalogueOrder& operator=(const CatalogueOrder&) = delete;
  ~CatalogueOrder() { Stop(); }

  // The walk is complete: the list as it stands is what the worker fills for.
  void Begin(const PathTable& list, const std::string& root);
  void Stop();
  // Takes the worker's notes when they have come; true once they have.
  bool Take();
  // Whether the order wants the notes before it hands out a picture.
  bool Holding();
  // The list index to show next by the order, or -1 to go as the list goes.
  // shown: the entry shown last (-1: none yet); resumeAt: before the first
  // picture, the entry a resumed place shows next (-1: none).
  int Next(int shown, int resumeAt = -1);
  // The line to say once (a caption), then empty.
  std::string TakeMessage();
  // A list entry's note, null while not known.
  const PictureNote* NoteOf(size_t i) const;
  // Notes for the list as it was at Begin (the worker's hand-over): note k
  // is entry entries[k], or entry k when entries is empty.
  void Adopt(CatalogueFacts facts, const std::vector<uint32_t>& entries = {});
  const CatalogueFacts& Facts() const { return facts_; }
  // A portrait to show beside entry index, from the catalogue; -1 for none
  // (no portrait, none left, or the notes not yet known). A partner is not
  // handed out again by the order until its round has passed it.
  int PortraitPartner(int index);
  // Whether entry index was shown as a partner and should be passed over
  // once; the mark goes with the answer.
  bool PassOver(int index);
  // Whether the options ask for an order of the catalogue.
  static bool Wanted();

 private:
  void PrepareRound();
  bool TakeRound(int shown, int resumeAt);

  std::shared_ptr<CatalogueSlot> slot_;
  std::thread worker_;
  bool known_ = false;
  std::chrono::steady_clock::time_point begun_;
  CatalogueFacts facts_;
  std::vector<const PictureNote*> notes_;  // per list entry
  struct Made {
    std::vector<uint32_t> round;
    std::string message;
  };
  std::future<Made> upcoming_;  // the next round, in the making
  std::vector<uint32_t> round_;
  size_t next_ = 0;
  uint32_t rounds_ = 0;
  bool roundMade_ = false;
  std::string message_;
  bool said_ = false;
  PortraitPartners partners_;
  std::vector<bool> passOver_;
  size_t resumedFrom_ = 0;  // where a resumed first round went on
};
