// The resource tables of each instance and the SDK-style loads over them.
#include "platform/resources.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::map<HINSTANCE, const RESOURCETABLE *> tables;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

// Resource names and named types compare without regard to case; a numbered
// one (MAKEINTRESOURCE) only equals the same number.
bool SameName(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b;
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return lstrcmpi(a, b) == 0;
}

template <typename T>
const T *FindNamed(const T *items, int count, LPCSTR name) {
  for (int i = 0; items && i < count; ++i) {
    if (SameName(items[i].name, name)) return &items[i];
  }
  return nullptr;
}

// A found data resource's handle is its index in the table plus one.
const DATARESOURCE *DataOf(HINSTANCE instance, HRSRC resource) {
  const RESOURCETABLE *table = GetInstanceResources(instance);
  if (!table || resource == 0 || resource > table->dataCount) return nullptr;
  return &table->data[resource - 1];
}

}  // namespace

void SetInstanceResources(HINSTANCE instance, const RESOURCETABLE *table) {
  Registry &registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (table)
    registry.tables[instance] = table;
  else
    registry.tables.erase(instance);
}

const RESOURCETABLE *GetInstanceResources(HINSTANCE instance) {
  Registry &registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.tables.find(instance);
  return found == registry.tables.end() ? nullptr : found->second;
}

const DIALOGRESOURCE *FindDialogResource(HINSTANCE instance, LPCSTR name) {
  const RESOURCETABLE *table = GetInstanceResources(instance);
  return table ? FindNamed(table->dialogs, table->dialogCount, name) : nullptr;
}

const MENURESOURCE *FindMenuResource(HINSTANCE instance, LPCSTR name) {
  const RESOURCETABLE *table = GetInstanceResources(instance);
  return table ? FindNamed(table->menus, table->menuCount, name) : nullptr;
}

const ICONRESOURCE *FindIconResource(HINSTANCE instance, LPCSTR name) {
  const RESOURCETABLE *table = GetInstanceResources(instance);
  return table ? FindNamed(table->icons, table->iconCount, name) : nullptr;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  const RESOURCETABLE *table = GetInstanceResources(instance);
  if (!table) return 0;
  for (int i = 0; i < table->stringCount; ++i) {
    if (table->strings[i].id != id || !table->strings[i].text) continue;
    int length = 0;
    for (LPCSTR text = table->strings[i].text; text[length] && length < size - 1; ++length) {
      buffer[length] = text[length];
    }
    buffer[length] = '\0';
    return length;
  }
  return 0;
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
  const RESOURCETABLE *table = GetInstanceResources(instance);
  if (!table || !name || !type) return 0;
  for (int i = 0; i < table->dataCount && i < 0xFFFF; ++i) {
    const DATARESOURCE &data = table->data[i];
    if (SameName(data.type, type) && SameName(data.name, name)) return static_cast<HRSRC>(i + 1);
  }
  return 0;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
  const DATARESOURCE *data = DataOf(instance, resource);
  return data ? data->length : 0;
}

// A copy of the data in a movable global block, followed by a NUL, so that
// a text resource reads as a C string and moves like any other block.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
  const DATARESOURCE *data = DataOf(instance, resource);
  if (!data || data->length == 0xFFFFFFFFu) return 0;
  HGLOBAL block = GlobalAlloc(GHND, data->length + 1);
  if (!block) return 0;
  void *bytes = GlobalLock(block);
  if (data->length) std::memcpy(bytes, data->data, data->length);
  GlobalUnlock(block);
  return block;
}

LPSTR LockResource(HGLOBAL loaded) {
  return static_cast<LPSTR>(GlobalLock(loaded));
}

BOOL FreeResource(HGLOBAL loaded) {
  return GlobalFree(loaded) == 0 ? FALSE : TRUE;
}
