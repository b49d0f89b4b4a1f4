/*
 * Builds, copies, frees and writes a tree of hits in which each entry owns two child lists. Every
 * walk over the tree keeps its own list of pending work on the heap, so depth costs memory there
 * and not call stack. Adding an entry goes through the copy constructor, which duplicates the
 * whole subtree; freeing goes through ClearChildren, which the destructor calls too. Writing
 * expects the document to stand on the element of the entry it is called on.
 */
#include "model/hit_entry.h"

#include <utility>

#include "foundation/xml_document.h"

namespace vexo {
namespace {

// Entries whose children are still to be handled; used instead of recursion.
using EntryStack = std::vector<std::unique_ptr<CHitEntry>>;

}  // namespace

CHitEntry::CHitEntry(const CStringEx& entity_name) : EntityName(entity_name) {}

// The copy constructor relies on this list for the root and for each descendant, so a new public
// field has to be added here or copies lose it.
void CHitEntry::CopyFields(const CHitEntry& other) {
  OutHit_X_Point = other.OutHit_X_Point;
  ListenerHandle = other.ListenerHandle;
  EntityName = other.EntityName;
  WPName = other.WPName;
  WPComment = other.WPComment;
  TargetInformationSight = other.TargetInformationSight;
  TargetEntityName = other.TargetEntityName;
  TargetWPName = other.TargetWPName;
  PlaceHolder = other.PlaceHolder;
  WorkPaperCopyType = other.WorkPaperCopyType;
  WorkPaperProcessingMode = other.WorkPaperProcessingMode;
  WPType = other.WPType;
  TemplateTarget = other.TemplateTarget;
  SaveTemplateInFormat = other.SaveTemplateInFormat;
}

CHitEntry::CHitEntry(const CHitEntry& other) {
  CopyFields(other);
  // Pairs of a source entry and its copy whose children are still to be copied.
  std::vector<std::pair<const CHitEntry*, CHitEntry*>> pending{{&other, this}};
  // Taking pairs from the back changes only the order in which entries are visited. Each child
  // list is filled in one go from front to back, so the copy keeps the source's order.
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    const auto copy_list = [&pending](const std::vector<std::unique_ptr<CHitEntry>>& from,
                                      std::vector<std::unique_ptr<CHitEntry>>& to) {
      to.reserve(from.size());
      for (const std::unique_ptr<CHitEntry>& child : from) {
        auto copy = std::make_unique<CHitEntry>(child->EntityName);
        copy->CopyFields(*child);
        // The raw pointer stays good after the copy moves into the list: moving a unique_ptr, or
        // growing the vector, does not move the entry itself.
        pending.emplace_back(child.get(), copy.get());
        to.push_back(std::move(copy));
      }
    };
    copy_list(source->realised_, target->realised_);
    copy_list(source->not_realised_, target->not_realised_);
  }
}

CHitEntry::~CHitEntry() { ClearChildren(); }

// Moves both lists into one work list and leaves them empty, so the entry can take new children
// afterwards.
void CHitEntry::ClearChildren() {
  EntryStack doomed;
  const auto take = [&doomed](std::vector<std::unique_ptr<CHitEntry>>& list) {
    for (std::unique_ptr<CHitEntry>& child : list) doomed.push_back(std::move(child));
    list.clear();
    list.shrink_to_fit();
  };
  take(realised_);
  take(not_realised_);
  // Each entry gives up its children before it dies, so no destructor nests.
  while (!doomed.empty()) {
    std::unique_ptr<CHitEntry> entry = std::move(doomed.back());
    doomed.pop_back();
    // With its children moved out, the entry is destroyed at the end of this pass with empty
    // lists, and its destructor's own ClearChildren call finds nothing to do.
    take(entry->realised_);
    take(entry->not_realised_);
  }
}

bool CHitEntry::AddRealised(const CHitEntry& entry) {
  // The copy is complete before the list changes, so an entry may even be added to itself: it
  // gains a child holding its state from before the call. Later changes to the argument do not
  // reach the tree.
  realised_.push_back(std::make_unique<CHitEntry>(entry));
  return true;
}

bool CHitEntry::AddNotRealised(const CHitEntry& entry) {
  not_realised_.push_back(std::make_unique<CHitEntry>(entry));
  return true;
}

std::vector<std::pair<const char*, std::string>> CHitEntry::WrittenAttributes() const {
  return {
      {"EntityName", EntityName},
      {"WPName", WPName},
      {"WPComment", WPComment},
      {"TargetInformationSight", TargetInformationSight},
      {"TargetEntityName", TargetEntityName},
      {"TargetWPName", TargetWPName},
      {"PlaceHolder", PlaceHolder},
      {"WorkPaperCopyType", std::to_string(WorkPaperCopyType)},
      {"WorkPaperProcessingMode", std::to_string(WorkPaperProcessingMode)},
      {"WPType", std::to_string(WPType)},
      {"TemplateTarget", std::to_string(TemplateTarget)},
      {"SaveTemplateInFormat", std::to_string(SaveTemplateInFormat)},
      {"OutHit_X_Point", std::to_string(OutHit_X_Point)},
  };
}

void CHitEntry::WriteAttributes(CXmlDocument& document) const {
  for (const auto& [name, text] : WrittenAttributes()) document.SetAttribute(name, text.c_str());
}

bool CHitEntry::WriteXML(CXmlDocument& document, bool children_only) const {
  if (!children_only) WriteAttributes(document);
  // An entry whose element is entered, and the next of its children to write
  // (realised ones first).
  struct Frame {
    const CHitEntry* entry;
    size_t next;
  };
  std::vector<Frame> frames{{this, 0}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const size_t realised = frame.entry->realised_.size();
    const size_t total = realised + frame.entry->not_realised_.size();
    if (frame.next == total) {
      frames.pop_back();
      // Leaves the element entered for a child. The starting entry's element was entered by the
      // caller, so when the last frame goes the document stays where it was.
      if (!frames.empty()) document.LeaveElement();
      continue;
    }
    // The index runs over both lists as one: with 2 realised children, index 3 is
    // not_realised_[1]. It advances before the child is written, so a refused child is passed over
    // and not tried again.
    const size_t index = frame.next++;
    const bool is_realised = index < realised;
    const CHitEntry* child =
        is_realised ? frame.entry->realised_[index].get() : frame.entry->not_realised_[index - realised].get();
    if (!document.AddChildElement(is_realised ? kRealisedElement : kNotRealisedElement, "")) continue;
    document.EnterElement();
    child->WriteAttributes(document);
    // Pushing may reallocate the vector and leave `frame` dangling, so this has to be the last
    // step of the pass.
    frames.push_back({child, 0});
  }
  return true;
}

}  // namespace vexo
