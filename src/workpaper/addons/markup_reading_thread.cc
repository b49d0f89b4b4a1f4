/*
 * Passes markup pieces from the pushing thread to a conversion through a bounded queue and keeps
 * the first result that is not kRead. One mutex guards the queue, both end flags and the result,
 * and one condition variable wakes either side. Finish lets the queue run empty before it joins,
 * while Stop drops what still waits.
 */
#include "workpaper/addons/markup_reading_thread.h"

#include <utility>

#include "workpaper/addons/markup_conversion.h"

namespace vexo {

// thread_ is declared last, so the mutex, queue and flags exist before Run starts.
CMarkupReadingThread::CMarkupReadingThread(CMarkupConversion& conversion)
    : conversion_(conversion), thread_([this] { Run(); }) {}

CMarkupReadingThread::~CMarkupReadingThread() { Stop(); }

bool CMarkupReadingThread::Push(std::string piece) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kWaitingPieces || reading_ != PieceReading::kRead; });
  if (reading_ != PieceReading::kRead || ending_ || stopping_) return false;
  waiting_.push_back(std::move(piece));
  changed_.notify_all();
  return true;
}

PieceReading CMarkupReadingThread::Finish() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Read without the lock: after the join no other thread writes reading_.
  return reading_;
}

void CMarkupReadingThread::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CMarkupReadingThread::Run() {
  for (;;) {
    std::string piece;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || ending_ || stopping_; });
      // With only ending_ set, the loop goes on until the queue is empty.
      if (stopping_ || waiting_.empty()) return;
      piece = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    PieceReading reading = PieceReading::kNeedsWhole;
    try {
      reading = conversion_.ConvertDocumentPiece(piece, false);
    } catch (...) {
      reading = PieceReading::kNeedsWhole;
    }
    if (reading == PieceReading::kRead) continue;
    {
      const std::lock_guard lock(mutex_);
      reading_ = reading;
      waiting_.clear();
    }
    changed_.notify_all();
    return;
  }
}

}  // namespace vexo
