#pragma once
#include <sqlite3.h>

#include <cstring>

namespace zorvat::testing {

// SQLite's files on a disk that can be made full: while one lives, every
// store opened goes through it, and while `full` is set every write of a
// file fails as on a disk without space. It also counts the syncs, the
// price of a transaction. One at a time.
class FaultyDisk {
 public:
  FaultyDisk() {
    base_ = sqlite3_vfs_find(nullptr);
    self() = this;
    vfs_ = *base_;
    vfs_.zName = "zorvat-faulty-disk";
    vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultyDisk() {
    sqlite3_vfs_unregister(&vfs_);
    self() = nullptr;
  }
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  bool full = false;
  int syncs = 0;
  int failedWrites = 0;

 private:
  struct File {
    sqlite3_file head;   // our methods
    sqlite3_file* real;  // the base VFS's file, right behind
  };
  static FaultyDisk*& self() {
    static FaultyDisk* d = nullptr;
    return d;
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* d = static_cast<FaultyDisk*>(vfs->pAppData);
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->real, 0, size_t(d->base_->szOsFile));
    file->head.pMethods = nullptr;
    const int rc = d->base_->xOpen(d->base_, name, file->real, flags, outFlags);
    if (file->real->pMethods) {
      d->methods_ = *file->real->pMethods;
      d->methods_.xClose = [](sqlite3_file* f) {
        const int rc = Real(f)->pMethods->xClose(Real(f));
        f->pMethods = nullptr;
        return rc;
      };
      d->methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return Real(f)->pMethods->xRead(Real(f), p, n, at);
      };
      d->methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (self()->full) {
          ++self()->failedWrites;
          return SQLITE_FULL;
        }
        return Real(f)->pMethods->xWrite(Real(f), p, n, at);
      };
      d->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
      };
      d->methods_.xSync = [](sqlite3_file* f, int flags) {
        ++self()->syncs;
        return Real(f)->pMethods->xSync(Real(f), flags);
      };
      d->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
      };
      d->methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
      d->methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
      d->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
      };
      d->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
      };
      d->methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
      d->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
      };
      // No shared memory and no mapping: the store uses neither, and a
      // mapped page would be written behind our back.
      d->methods_.iVersion = 1;
      d->methods_.xShmMap = nullptr;
      d->methods_.xShmLock = nullptr;
      d->methods_.xShmBarrier = nullptr;
      d->methods_.xShmUnmap = nullptr;
      d->methods_.xFetch = nullptr;
      d->methods_.xUnfetch = nullptr;
      file->head.pMethods = &d->methods_;
    }
    return rc;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
};

}  // namespace zorvat::testing
