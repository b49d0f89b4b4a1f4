#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "workpaper/addons/convert_worker.h"

namespace vexo {

class CMarkupConversion;

// Reads the pieces of a document's markup into its conversion on a thread of
// its own, so that the work paper goes on being filled while the pages of
// what came before are laid out. Only pieces after the first one come here:
// they hold nothing but text and the tags that add to it, and the reader
// stops at any other tag before running it, so the thread touches nothing but
// the conversion. A few pieces wait at most; the filler waits when they are
// there, and memory stays bound.
class CMarkupReadingThread {
 public:
  explicit CMarkupReadingThread(CMarkupConversion& conversion);
  // Stops after the piece being read; the pieces waiting are dropped.
  ~CMarkupReadingThread();
  CMarkupReadingThread(const CMarkupReadingThread&) = delete;
  CMarkupReadingThread& operator=(const CMarkupReadingThread&) = delete;

  // Hands a piece on; false once the reading has stopped taking pieces.
  bool Push(std::string piece);
  // Waits until every piece handed on is read and ends the thread. Tells how
  // the reading went: what the conversion answered, kNeedsWhole for a piece
  // that threw (the whole text read again says what it throws).
  PieceReading Finish();

  // The most pieces that wait for the thread.
  static constexpr size_t kWaitingPieces = 4;

 private:
  void Run();
  void Stop();

  CMarkupConversion& conversion_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  bool ending_ = false;    // no piece follows
  bool stopping_ = false;  // the pieces waiting are not read
  PieceReading reading_ = PieceReading::kRead;
  std::thread thread_;
};

}  // namespace vexo
