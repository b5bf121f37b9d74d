/*
 * Wraps each file it opens in a reader that subtracts the bytes every read returns from a budget
 * of its own, and passes all other queries straight through.
 */
#include "batch/read_limit.h"

#include <utility>

namespace quillmark::batch {
namespace {

class LimitedFile final : public platform::ReadableFile {
 public:
  LimitedFile(std::unique_ptr<platform::ReadableFile> file, int64_t limitBytes)
      : FFile(std::move(file)), FLeft(limitBytes) {}
  int64_t Read(void* buffer, size_t count) override {
    const int64_t bytes = FFile->Read(buffer, count);
    // With a limit of 262144, reads adding up to exactly that leave 0 and pass; one byte more
    // throws, after the buffer is filled. Zero or negative results leave the budget alone.
    if (bytes > 0 && (FLeft -= bytes) < 0) throw ReadLimitedFiles::LimitPassed{};
    return bytes;
  }
  int64_t Size() const override { return FFile->Size(); }
  platform::FileKind Kind() const override { return FFile->Kind(); }
  platform::FileIdentity Identity() const override { return FFile->Identity(); }

 private:
  std::unique_ptr<platform::ReadableFile> FFile;
  int64_t FLeft;
};

}  // namespace

std::unique_ptr<platform::ReadableFile> ReadLimitedFiles::OpenForReading(const std::string& path,
                                                                         int& error) const {
  std::unique_ptr<platform::ReadableFile> file = FFiles.OpenForReading(path, error);
  // A failed open goes back as null, since the wrapper calls through its file unchecked.
  if (!file) return file;
  return std::make_unique<LimitedFile>(std::move(file), FLimitBytes);
}

}  // namespace quillmark::batch
