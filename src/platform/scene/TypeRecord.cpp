/*
 * Builds and looks up the records that describe component types. A record starts as a copy of its
 * base's tables, the Add methods then extend or override entries by name, and the Find methods
 * search the result without walking the base chain. The registry owns the records in one
 * process-wide list, where a name may occur once.
 */
#include "platform/scene/TypeRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/scene/Component.h"

namespace platform {

TypeRecord::TypeRecord(std::string name, const TypeRecord* base, Factory factory, uint32_t hooks)
    : name_(std::move(name)), base_(base), factory_(factory), hooks_(hooks) {
  // The tables are copied, not linked, so the base must be fully described first: an entry added
  // to it later never reaches this record. Hooks come from the constructor argument, and
  // extensions are not copied.
  if (base_) {
    fields_ = base_->fields_;
    handlers_ = base_->handlers_;
    timers_ = base_->timers_;
    methods_ = base_->methods_;
    createdEarly_ = base_->createdEarly_;
  }
}

bool TypeRecord::IsA(const TypeRecord& other) const {
  // Compares records by address, starting with this one, so a type counts as itself.
  for (const TypeRecord* t = this; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

std::unique_ptr<Component> TypeRecord::Create() const { return factory_ ? factory_() : nullptr; }

const FieldInfo* TypeRecord::FindField(std::string_view name) const {
  for (const auto& field : fields_)
    if (field.name == name) return &field;
  return nullptr;
}

const HandlerInfo* TypeRecord::FindHandler(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

const HandlerInfo* TypeRecord::FindTimer(std::string_view name) const {
  auto it = timers_.find(name);
  return it == timers_.end() ? nullptr : &it->second;
}

const MethodInfo* TypeRecord::FindMethod(std::string_view name) const {
  for (const auto& method : methods_)
    if (method.name == name) return &method;
  return nullptr;
}

void TypeRecord::AddField(FieldInfo field) {
  auto it =
      std::find_if(fields_.begin(), fields_.end(), [&](const FieldInfo& f) { return f.name == field.name; });
  // Overwriting in place keeps the inherited position: with a, b inherited, redeclaring a and
  // adding c gives a, b, c. Appending may reallocate, which invalidates pointers FindField
  // returned earlier.
  if (it != fields_.end())
    *it = std::move(field);
  else
    fields_.push_back(std::move(field));
}

// std::move is only a cast here; the key is copied from the name before the assignment empties the
// handler.
void TypeRecord::AddHandler(HandlerInfo handler) { handlers_[handler.name] = std::move(handler); }
void TypeRecord::AddTimer(HandlerInfo timer) { timers_[timer.name] = std::move(timer); }

void TypeRecord::AddMethod(MethodInfo method) {
  auto it = std::find_if(methods_.begin(), methods_.end(),
                         [&](const MethodInfo& m) { return m.name == method.name; });
  if (it != methods_.end())
    *it = std::move(method);
  else
    methods_.push_back(std::move(method));
}

namespace {
// Never destroyed: the records (and the handler storage they point at) live as long as the process,
// and leak checkers must still see them as reachable at exit.
std::vector<std::unique_ptr<TypeRecord>>& Records() {
  static auto* records = new std::vector<std::unique_ptr<TypeRecord>>();
  return *records;
}
}  // namespace

const TypeRecord* TypeRegistry::Find(std::string_view name) {
  for (const auto& record : Records())
    if (record->Name() == name) return record.get();
  return nullptr;
}

std::vector<const TypeRecord*> TypeRegistry::All() {
  std::vector<const TypeRecord*> all;
  for (const auto& record : Records()) all.push_back(record.get());
  return all;
}

TypeRecord& TypeRegistry::Add(std::unique_ptr<TypeRecord> record) {
  if (Find(record->Name())) {
    // Two types with one name would make content ambiguous: fail at start-up, loudly.
    std::fprintf(stderr, "component type %s registered twice\n", record->Name().c_str());
    std::abort();
  }
  Records().push_back(std::move(record));
  // The list holds pointers, so this reference survives later growth of the vector.
  return *Records().back();
}

}  // namespace platform
