/*
 * Keeps the construct, destroy, size and persist functions of each implementation by ID, next to
 * the class descriptions that say which implementations a class has. Populate joins the two: it
 * walks from the object's class up through its parents and hands the functions of each named
 * implementation to the object. Registrations and descriptions therefore have to be in place
 * before an object is populated.
 */
#include "platform/host/implementation_registry.h"

namespace vexo::host {

void CImplementationRegistry::RegisterImplementation(CHostPlugIn* plug_in, ImplementationID id,
                                                     ConstructFunction construct, DestroyFunction destroy,
                                                     SizeFunction size, PersistFunction persist, int32_t reserved) {
  (void)reserved;
  // Registering an ID again replaces its functions but keeps its first place in order_.
  if (!registrations_.contains(id)) order_.push_back(id);
  registrations_[id] = Registration{plug_in, construct, destroy, size, persist};
}

void CImplementationRegistry::AddClassDescriptions(std::span<const ClassDescription> classes) {
  // The descriptions are copied, but their pairs are spans, so the tables they point to must
  // outlive the registry's use of them.
  classes_.insert(classes_.end(), classes.begin(), classes.end());
}

// The pointer leads into the map: other registrations leave it valid, Clear() does not.
const CImplementationRegistry::Registration* CImplementationRegistry::Find(ImplementationID id) const {
  const auto found = registrations_.find(id);
  return found == registrations_.end() ? nullptr : &found->second;
}

int32_t CImplementationRegistry::Populate(CHostObject& object) const {
  std::vector<ClassID> chain;
  for (ClassID current = object.GetClass(); current.IsValid();) {
    chain.push_back(current);
    ClassID parent;
    for (const ClassDescription& description : classes_) {
      if (!description.add_in && description.class_id == current) parent = description.parent;
    }
    // A cycle in the descriptions ends the chain.
    bool seen = false;
    for (const ClassID id : chain) seen = seen || id == parent;
    // With A's parent B and B's parent A, the chain is A, B: A is already in it, so the invalid ID
    // stops the loop.
    current = seen ? ClassID{} : parent;
  }
  int32_t missing = 0;
  auto add_pairs = [&](const ClassDescription& description) {
    for (const InterfacePair& pair : description.pairs) {
      const Registration* registration = Find(pair.implementation_id);
      if (registration == nullptr) {
        // Counted per pair, so an unknown implementation named by two pairs counts twice; the
        // remaining pairs are still added.
        ++missing;
        continue;
      }
      object.AddImplementation(pair.interface_id, pair.implementation_id, registration->construct,
                               registration->destroy, registration->size, registration->persist);
    }
  };
  for (const ClassID id : chain) {
    for (const ClassDescription& description : classes_) {
      if (!description.add_in && description.class_id == id) add_pairs(description);
    }
  }
  // A second pass over the whole chain, so that an add-in of the object's own class still comes
  // after the pairs of its most distant parent.
  for (const ClassID id : chain) {
    for (const ClassDescription& description : classes_) {
      if (description.add_in && description.class_id == id) add_pairs(description);
    }
  }
  return missing;
}

void CImplementationRegistry::Clear() {
  registrations_.clear();
  order_.clear();
  classes_.clear();
}

}  // namespace vexo::host
