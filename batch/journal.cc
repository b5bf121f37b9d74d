#include "batch/journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "common/ascii.h"
#include "common/date_time.h"
#include "common/system_error.h"
#include "common/text_convert.h"
#include "platform/error_text.h"
#include "platform/path_syntax.h"

namespace quillmark::batch {
namespace {

constexpr std::string_view kFormatLine = "quillmark-journal 2";
// Journals of the first version: records without an identity.
constexpr std::string_view kFormatLineVersion1 = "quillmark-journal 1";
constexpr std::string_view kNamePrefix = "run-";
constexpr std::string_view kNameSuffix = ".journal";
constexpr std::string_view kLockName = "runs.lock";
// How long a new run waits for another to hand out its number; the lock is held for a listing
// and a few small reads, so a run still holding it after this is stuck, and the new run goes on
// without it (at worst two runs then share a number, and their names order them).
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(5);
constexpr int32_t kNanosecondsPerSecond = 1'000'000'000;

// The failure texts, kept together: the console shows them in the user's language.
namespace text {
constexpr common::CatalogId kNoFolder =
    common::N_(u"No folder is known to keep the undo journal in.");
constexpr common::CatalogId kMakeFolder =
    common::N_(u"Cannot make the folder for undo journals \"%1\": %2");
constexpr common::CatalogId kListFolder =
    common::N_(u"Cannot list the folder of undo journals \"%1\": %2");
constexpr common::CatalogId kCreate = common::N_(u"Cannot create the undo journal \"%1\": %2");
constexpr common::CatalogId kWrite = common::N_(u"Cannot write the undo journal \"%1\": %2");
constexpr common::CatalogId kRead = common::N_(u"Cannot read the undo journal \"%1\": %2");
constexpr common::CatalogId kNotJournal = common::N_(u"\"%1\" is not an undo journal: line %2");
constexpr common::CatalogId kNotRegular =
    common::N_(u"\"%1\" is not a regular file; only a regular file is read as an undo journal");
constexpr common::CatalogId kNoCurrentFolder =
    common::N_(u"Cannot name a file for the undo journal: the current folder is unknown: %1");
}  // namespace text

common::UserText pathText(std::string_view path) {
  return common::UserText::Outside(common::TextFromUtf8(path));
}

[[noreturn]] void fail(const common::CatalogId& what, std::string_view path, int error) {
  throw EJournalError(common::UserText(
      what, {pathText(path), common::UserText::Plain(common::SystemErrorText(error))}));
}

[[noreturn]] void failLine(std::string_view path, size_t line) {
  throw EJournalError(common::UserText(
      text::kNotJournal,
      {pathText(path), common::UserText::Plain(common::AsciiToText(std::to_string(line)))}));
}

bool isJournalName(std::string_view name) {
  return name.size() > kNamePrefix.size() + kNameSuffix.size() &&
         name.substr(0, kNamePrefix.size()) == kNamePrefix &&
         name.substr(name.size() - kNameSuffix.size()) == kNameSuffix;
}

// "run-000042-20110315T012030.123456789Z": the run's number, then when it started (in UTC).
std::string journalName(uint64_t run, platform::FileTime started) {
  common::DateTimeParts p;
  const double days = 25569.0 + static_cast<double>(started.Seconds) / 86400.0;
  if (!common::TryDecodeDateTime(days, p)) p = {1970, 1, 1, 0, 0, 0, 0};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%06llu-%04d%02d%02dT%02d%02d%02d.%09dZ",
                static_cast<unsigned long long>(run), p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second, static_cast<int>(started.Nanoseconds));
  return std::string(kNamePrefix) + buffer;
}

// The name in the folder, into path (whose room is reused).
void joinPathInto(std::string& path, std::string_view folder, std::string_view name) {
  path = folder;
  if (path.empty() || !platform::IsPathDelimiter(static_cast<unsigned char>(path.back())))
    path += static_cast<char>(platform::kPathSeparator);
  path += name;
}

std::string joinPath(const std::string& folder, std::string_view name) {
  std::string path;
  joinPathInto(path, folder, name);
  return path;
}

// Whether a path stands on its own or is taken from the current folder, by the system's rules
// (on Windows "C:\x" stands on its own). Those rules read the first three characters at most,
// and only ASCII ones count, so only the first three bytes are decoded: a character cut short
// there decodes as escaped bytes, which are no ASCII either.
bool isAbsolute(std::string_view path) {
  return !path.empty() &&
         !platform::DependsOnCurrentDirectory(common::TextFromUtf8(path.substr(0, 3)));
}

bool readTarget(std::string_view rest, std::vector<std::string>& targets) {
  std::string path;
  if (!UnescapeJournalPath(rest, path)) return false;
  targets.push_back(std::move(path));
  return true;
}

// "files=3 changed=2 failed=1" and an optional " cancelled".
bool readCounts(std::string_view rest, JournalCounts& counts) {
  int files = 0, changed = 0, failed = 0, used = 0;
  const std::string copy(rest);
  if (std::sscanf(copy.c_str(), "files=%d changed=%d failed=%d%n", &files, &changed, &failed,
                  &used) != 3)
    return false;
  const std::string_view tail = rest.substr(static_cast<size_t>(used));
  if (!tail.empty() && tail != " cancelled") return false;
  counts = {files, changed, failed, !tail.empty()};
  return true;
}

// "42": a run number, 1 or more, in decimal without leading zeros.
bool readRunNumber(std::string_view text, uint64_t& run) {
  if (text.empty() || text.size() > 19 || text[0] == '0') return false;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), run);
  return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

// One line of a journal into what has been read so far; false for a line that is not understood.
// Records of a version 1 journal have no identity field.
bool readLine(std::string_view line, Journal& journal, bool keepRecords, bool withIdentity) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, blank);
  const std::string_view rest = line.substr(blank + 1);
  if (journal.Ended) return false;
  if (key == "file") {
    const size_t first = rest.find(' ');
    const size_t second = first == std::string_view::npos ? first : rest.find(' ', first + 1);
    if (second == std::string_view::npos) return false;
    JournalRecord record;
    if (!ReadFileTimeText(rest.substr(0, first), record.Before) ||
        !ReadFileTimeText(rest.substr(first + 1, second - first - 1), record.After))
      return false;
    std::string_view path = rest.substr(second + 1);
    if (withIdentity) {
      const size_t third = path.find(' ');
      if (third == std::string_view::npos ||
          !ReadFileIdentityText(path.substr(0, third), record.Identity))
        return false;
      path.remove_prefix(third + 1);
    }
    if (!UnescapeJournalPath(path, record.Path)) return false;
    ++journal.RecordCount;
    if (record.Before != record.After) journal.ChangesTimes = true;
    if (keepRecords) journal.Records.push_back(std::move(record));
    return true;
  }
  if (key == "program") {
    journal.Program = rest;
    return true;
  }
  if (key == "started") return ReadFileTimeText(rest, journal.Started);
  if (key == "run") return journal.Run == 0 && readRunNumber(rest, journal.Run);
  if (key == "target") return readTarget(rest, journal.Targets);
  if (key == "undoes") return UnescapeJournalPath(rest, journal.Undoes);
  if (key == "end") {
    journal.Ended = readCounts(rest, journal.Counts);
    return journal.Ended;
  }
  return false;
}

// The run number a journal's name carries ("run-000042-20240501T….journal"), 0 for a name of the
// first form ("run-20240501T….journal"). Taken from the name, so that ordering a folder reads no
// journal: one being written is locked against readers, and one may be anything at all.
uint64_t runNumberOfName(std::string_view name) {
  const std::string_view rest = name.substr(kNamePrefix.size());
  const size_t dash = rest.find('-');
  uint64_t run = 0;
  if (dash == std::string_view::npos || dash == 0 || dash > 19) return 0;
  for (const char c : rest.substr(0, dash))
    if (c < '0' || c > '9') return 0;
  std::from_chars(rest.data(), rest.data() + dash, run);
  return run;
}

// The folder's lock, held while a new run takes its number: the lock file opened for writing,
// which no other process can do at the same time. Null where no lock can be had (a file system
// that cannot make the file or lock it, or a run that holds it for too long): the run goes on
// without.
std::unique_ptr<platform::WritableFile> lockFolder(const std::string& folder,
                                                   const platform::FileSystem& files) {
  const std::string path = joinPath(folder, kLockName);
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  // A name that can be neither opened nor made (a link that leads nowhere) is not waited for.
  for (int madeMeanwhile = 0; madeMeanwhile < 3;) {
    int error = 0;
    std::unique_ptr<platform::WritableFile> lock = files.OpenExistingForWriting(path, false, error);
    if (!lock && platform::IsNotFoundError(error)) {
      lock = files.CreateNew(path, error);
      if (!lock && platform::IsAlreadyExistsError(error)) {
        ++madeMeanwhile;  // by another run, most likely: open it
        continue;
      }
    }
    if (lock) return lock;
    if (!platform::IsBusyError(error) || std::chrono::steady_clock::now() > giveUp) return nullptr;
    std::this_thread::sleep_for(kLockRetry);
  }
  return nullptr;
}

// A damaged line: counted, and the first ones named.
void damaged(Journal& journal, size_t lineNumber) {
  ++journal.DamagedLines;
  if (journal.DamagedLineNumbers.size() < kDamagedLinesNamed)
    journal.DamagedLineNumbers.push_back(lineNumber);
}

}  // namespace

std::string_view JournalFileName(std::string_view path) {
  size_t at = path.size();
  while (at > 0 && !platform::IsPathDelimiter(static_cast<unsigned char>(path[at - 1]))) --at;
  return path.substr(at);
}

void AppendFileTimeText(std::string& text, platform::FileTime time) {
  // One signed decimal number: -2 s + 0.5 s is written -1.500000000.
  const bool negative = time.Seconds < 0;
  uint64_t whole = negative ? 0 - static_cast<uint64_t>(time.Seconds) : time.Seconds;
  int32_t fraction = time.Nanoseconds;
  if (negative && fraction > 0) {
    whole -= 1;
    fraction = kNanosecondsPerSecond - fraction;
  }
  char buffer[48];
  char* end = buffer;
  if (negative) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, whole).ptr;
  *end++ = '.';
  // The nanoseconds (0..999,999,999) as nine digits, leading zeros kept.
  for (int digit = 8; digit >= 0; --digit, fraction /= 10)
    end[digit] = static_cast<char>('0' + fraction % 10);
  text.append(buffer, static_cast<size_t>(end + 9 - buffer));
}

std::string FileTimeText(platform::FileTime time) {
  std::string text;
  AppendFileTimeText(text, time);
  return text;
}

bool ReadFileTimeText(std::string_view text, platform::FileTime& time) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t dot = text.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 18 || text.size() != dot + 10)
    return false;
  int64_t whole = 0;
  int32_t fraction = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == dot) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    if (i < dot)
      whole = whole * 10 + (text[i] - '0');
    else
      fraction = fraction * 10 + (text[i] - '0');
  }
  if (!negative) {
    time = {whole, fraction};
  } else if (fraction == 0) {
    time = {-whole, 0};
  } else {
    time = {-whole - 1, kNanosecondsPerSecond - fraction};
  }
  return true;
}

void AppendFileIdentityText(std::string& text, platform::FileIdentity identity) {
  if (!identity.Known()) {
    text += '-';
    return;
  }
  char buffer[48];
  const std::to_chars_result volume =
      std::to_chars(buffer, buffer + sizeof buffer, identity.Volume, 16);
  *volume.ptr = ':';
  const std::to_chars_result file =
      std::to_chars(volume.ptr + 1, buffer + sizeof buffer, identity.File, 16);
  text.append(buffer, file.ptr);
}

bool ReadFileIdentityText(std::string_view text, platform::FileIdentity& identity) {
  if (text == "-") {
    identity = {};
    return true;
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto number = [](std::string_view digits, uint64_t& value) {
    if (digits.empty() || digits.size() > 16) return false;
    for (const char c : digits)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    const std::from_chars_result read =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return read.ec == std::errc() && read.ptr == digits.data() + digits.size();
  };
  platform::FileIdentity read;
  if (!number(text.substr(0, colon), read.Volume) || !number(text.substr(colon + 1), read.File) ||
      !read.Known())
    return false;
  identity = read;
  return true;
}

std::string EscapeJournalPath(std::string_view bytes) {
  std::string escaped;
  AppendEscapedJournalPath(escaped, bytes);
  return escaped;
}

void AppendEscapedJournalPath(std::string& escaped, std::string_view bytes) {
  const auto plain = [](char c) { return c >= 0x20 && c < 0x7F; };
  // A backslash stands for itself unless what follows it begins with a backslash or an "x",
  // which would make it read as an escape: then it is doubled. Windows paths keep their single
  // backslashes.
  const auto escapedBackslash = [&bytes](size_t i) {
    return bytes[i] == '\\' && i + 1 < bytes.size() &&
           (bytes[i + 1] == '\\' || bytes[i + 1] == 'x');
  };
  bool asIs = true;
  for (size_t i = 0; i < bytes.size() && asIs; ++i) asIs = plain(bytes[i]) && !escapedBackslash(i);
  if (asIs) {
    escaped += bytes;
    return;
  }
  // Decoded, a byte that is not part of well-formed UTF-8 is a lone U+DC80..U+DCFF (and nothing
  // else is), so each character says what to do with its bytes.
  const std::u16string text = common::TextFromUtf8(bytes);
  escaped.reserve(escaped.size() + bytes.size() + 16);
  const auto hex = [&escaped](unsigned byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte & 0xFF);
    escaped += buffer;
  };
  // Where the last backslash was written: doubled once what follows it turns out to begin with
  // a backslash or an "x".
  size_t backslash = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const size_t start = escaped.size();
    if (c < 0x80 && plain(static_cast<char>(c))) {
      escaped += static_cast<char>(c);
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      hex(c - 0xDC00);
    } else if (c < 0x80) {
      hex(c);
    } else if (c <= 0x9F) {
      hex(0xC2);  // a C1 control: its two bytes in UTF-8
      hex(c);
    } else {
      const size_t length = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
      escaped += common::TextToUtf8(std::u16string_view(text).substr(i, length));
      i += length - 1;
    }
    if (backslash != std::string::npos && (escaped[start] == '\\' || escaped[start] == 'x'))
      escaped.insert(backslash, 1, '\\');
    backslash = c == u'\\' ? escaped.size() - 1 : std::string::npos;
  }
}

bool UnescapeJournalPath(std::string_view text, std::string& bytes) {
  bytes.clear();
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
      continue;
    }
    // A backslash before anything but a backslash or an "x" is itself (journals written before
    // this rule double every backslash, which reads the same).
    if (i + 1 >= text.size() || text[i + 1] != 'x') {
      bytes += '\\';
      continue;
    }
    if (i + 3 >= text.size()) return false;
    const int high = common::HexDigitValue(text[i + 2]);
    const int low = common::HexDigitValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

JournalWriter::JournalWriter(const JournalSettings& settings,
                             const std::vector<std::u16string>& targets, const std::string& undoes,
                             const platform::FileSystem& files)
    : FFiles(files) {
  if (!settings.Clock) throw std::invalid_argument("JournalSettings::Clock is not set");
  if (settings.Folder.empty()) throw EJournalError(common::UserText(text::kNoFolder));
  if (const int error = files.CreateFolders(settings.Folder))
    fail(text::kMakeFolder, settings.Folder, error);

  // The number and the journal that carries it are taken under the folder's lock, so that a run
  // started at the same moment sees this one's number and takes the next.
  const std::unique_ptr<platform::WritableFile> lock = lockFolder(settings.Folder, files);

  // The oldest journals go, so that with the new one Keep remain. One that cannot be removed
  // stays; it does no harm. The number is one above every journal's, the removed ones included.
  const std::vector<std::string> kept = JournalFiles(settings.Folder, files);
  for (const std::string& path : kept)
    FRun = std::max(FRun, runNumberOfName(JournalFileName(path)));
  ++FRun;
  const size_t keepOld = settings.Keep > 1 ? static_cast<size_t>(settings.Keep - 1) : 0;
  for (size_t i = 0; i + keepOld < kept.size(); ++i) files.RemoveFile(kept[i]);

  const platform::FileTime started = settings.Clock->Now();
  const std::string name = journalName(FRun, started);
  int error = 0;
  // Another run that started in the same nanosecond gets "_02" and so on.
  for (int attempt = 1; attempt <= 99 && !FFile; ++attempt) {
    char suffix[8] = "";
    if (attempt > 1) std::snprintf(suffix, sizeof suffix, "_%02d", attempt);
    FPath = joinPath(settings.Folder, name + suffix + std::string(kNameSuffix));
    FFile = files.CreateNewSharedForReading(FPath, error);
    if (!FFile && !platform::IsAlreadyExistsError(error)) break;
  }
  if (!FFile) fail(text::kCreate, FPath, error);

  FCurrentFolderError = files.CurrentDirectory(FCurrentFolder);
  std::string head(kFormatLine);
  head += "\nrun " + std::to_string(FRun) + "\nprogram " + settings.Program + "\nstarted " +
          FileTimeText(started) + "\n";
  // What the run was given, made absolute where the current folder is known (it only names the
  // run, so an unknown current folder does not stop it).
  const auto given = [this](const std::string& path) {
    std::string made;
    return EscapeJournalPath(isAbsolute(path) || FCurrentFolderError != 0 ? path
                                                                          : absolute(path, made));
  };
  for (const std::u16string& target : targets)
    head += "target " + given(common::PathToBytes(target)) + "\n";
  if (!undoes.empty()) head += "undoes " + given(undoes) + "\n";
  try {
    write(head);
  } catch (...) {
    FFile.reset();
    files.RemoveFile(FPath);
    throw;
  }
}

JournalWriter::~JournalWriter() {
  if (!FFile) return;
  FFile.reset();
  // A run that ended in a failure before changing anything leaves nothing to take back.
  if (FRecordCount == 0 && !FKeepEmpty) FFiles.RemoveFile(FPath);
}

std::string_view JournalWriter::absolute(std::string_view path, std::string& made) const {
  if (isAbsolute(path)) return path;
  if (FCurrentFolderError != 0)
    throw EJournalError(
        common::UserText(text::kNoCurrentFolder,
                         {common::UserText::Plain(common::SystemErrorText(FCurrentFolderError))}));
  // Where '/' separates, the path is put after the folder as it is: ".." after a link leads
  // elsewhere than the text says. Windows resolves a path by its text, "\\a.eml" and "C:a.eml"
  // included, and so does ResolvePath.
  if (platform::kPathSeparator == u'/') {
    joinPathInto(made, FCurrentFolder, path);
  } else {
    made = common::PathToBytes(
        platform::ResolvePath(common::TextFromUtf8(path), common::TextFromUtf8(FCurrentFolder)));
  }
  return made;
}

void JournalWriter::write(const std::string& text) {
  if (const int error = FFile->Write(text.data(), text.size())) fail(text::kWrite, FPath, error);
}

// Records are made in buffers the writer keeps, so that a run of many files does not allocate
// for each.
void JournalWriter::appendRecord(const JournalRecord& record) {
  FLines += "file ";
  AppendFileTimeText(FLines, record.Before);
  FLines += ' ';
  AppendFileTimeText(FLines, record.After);
  FLines += ' ';
  AppendFileIdentityText(FLines, record.Identity);
  FLines += ' ';
  AppendEscapedJournalPath(FLines, absolute(record.Path, FMade));
  FLines += '\n';
}

void JournalWriter::Record(const JournalRecord& record) {
  FLines.clear();
  appendRecord(record);
  write(FLines);
  ++FRecordCount;
}

void JournalWriter::Record(std::span<const JournalRecord> records) {
  if (records.empty()) return;
  FLines.clear();
  for (const JournalRecord& record : records) appendRecord(record);
  write(FLines);
  FRecordCount += static_cast<int>(records.size());
}

bool JournalWriter::Finish(const JournalCounts& counts) {
  if (!FFile) return true;
  if (FRecordCount == 0 && !FKeepEmpty) {
    FFile.reset();
    FFiles.RemoveFile(FPath);
    return true;
  }
  char line[96];
  std::snprintf(line, sizeof line, "end files=%d changed=%d failed=%d%s\n", counts.Files,
                counts.Changed, counts.Failed, counts.Cancelled ? " cancelled" : "");
  const int writeError = FFile->Write(line, std::char_traits<char>::length(line));
  const int closeError = FFile->Close();
  FFile.reset();
  return writeError == 0 && closeError == 0;
}

Journal ReadJournal(const std::string& path, const platform::FileSystem& files, bool keepRecords) {
  // A FIFO or a device (a link to /dev/zero) would never end; it is refused before it is opened,
  // and once more after, in case it was put in the name's place in between.
  const platform::FileStatus status = files.Status(path, true);
  if (status.Kind != platform::FileKind::Regular && status.Kind != platform::FileKind::Missing &&
      status.Kind != platform::FileKind::Unreadable)
    throw EJournalError(common::UserText(text::kNotRegular, {pathText(path)}));
  int error = 0;
  const std::unique_ptr<platform::ReadableFile> file = files.OpenForReading(path, error);
  if (!file) fail(text::kRead, path, error);
  if (file->Kind() != platform::FileKind::Regular)
    throw EJournalError(common::UserText(text::kNotRegular, {pathText(path)}));

  Journal journal;
  size_t lineNumber = 0;
  bool withIdentity = true;
  const auto takeLine = [&](std::string_view line) {
    if (++lineNumber == 1) {
      withIdentity = line == kFormatLine;
      if (!withIdentity && line != kFormatLineVersion1) failLine(path, lineNumber);
    } else if (!readLine(line, journal, keepRecords, withIdentity)) {
      damaged(journal, lineNumber);
    }
  };
  const auto takeTooLong = [&] {
    if (++lineNumber == 1) failLine(path, lineNumber);
    damaged(journal, lineNumber);
  };

  // Each byte is looked at once: lines are taken from the buffer where they lie whole, and only
  // the start of a line that runs past the buffer's end is kept, up to the cap. A longer line is
  // passed over to its end.
  std::string pending;
  bool overlong = false;
  std::vector<char> buffer(65536);
  for (;;) {
    const int64_t n = file->Read(buffer.data(), buffer.size());
    if (n < 0) fail(text::kRead, path, EIO);
    if (n == 0) break;
    const char* at = buffer.data();
    const char* const end = at + n;
    while (at < end) {
      const char* lineEnd =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      const size_t length = static_cast<size_t>((lineEnd ? lineEnd : end) - at);
      if (!overlong && pending.size() + length > kMaxJournalLine) {
        overlong = true;
        pending.clear();
        pending.shrink_to_fit();
      }
      if (!lineEnd) {
        if (!overlong) pending.append(at, length);
        break;
      }
      if (overlong) {
        takeTooLong();
      } else if (pending.empty()) {
        takeLine(std::string_view(at, length));
      } else {
        pending.append(at, length);
        takeLine(pending);
        pending.clear();
      }
      overlong = false;
      at = lineEnd + 1;
    }
  }
  // What follows the last line feed was being written when the run was killed; its file had not
  // been changed yet. A run killed before its head was written leaves a journal with nothing.
  return journal;
}

std::vector<std::string> JournalFiles(const std::string& folder,
                                      const platform::FileSystem& files) {
  platform::DirectoryListing listing = files.ListDirectory(folder);
  if (platform::IsNotFoundError(listing.Error)) return {};
  if (listing.Error != 0) fail(text::kListFolder, folder, listing.Error);
  struct Found {
    uint64_t Run;
    std::string Path;
  };
  std::vector<Found> found;
  for (const platform::DirectoryEntry& entry : listing.Entries)
    if (!entry.IsDirectory && isJournalName(entry.Name)) {
      found.push_back({runNumberOfName(entry.Name), joinPath(folder, entry.Name)});
    }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.Run != b.Run ? a.Run < b.Run : a.Path < b.Path;
  });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (Found& f : found) paths.push_back(std::move(f.Path));
  return paths;
}

}  // namespace quillmark::batch
