// Writes a tree of realistic saved messages for the whole-run benchmark, the same tree for the
// same arguments: about 100 messages per folder, two or three folder levels, headers of about
// 1.5 KB with the Date line anywhere among them, bodies of 1 to 40 KB, some quoting a
// forwarded message with a Date line of its own, and a few files that are not messages.
//
// With --small, the tree for the scale run (bench/scale.sh): small messages (headers of about
// 400 bytes, a few body lines) in folders of exactly 100, root/gNNN/boxNN with 100 boxes per
// group, so that a million messages take a few GB and 10,000 folders.
//
// With --kinds, two trees of the same messages for the comparison of kinds (whole_run.sh):
// FOLDER/eml holds .eml files of 20 to 60 KB and FOLDER/msg the same messages as Outlook items
// of about the same sizes (a submit time in four of five, the transport headers in all, the body
// as a property, every fourth with an attachment taking part of the size).
//
//   quillmark_make_tree [--small | --kinds] FOLDER COUNT [SEED]
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/compound_file_writer.h"

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    FState ^= FState >> 12;
    FState ^= FState << 25;
    FState ^= FState >> 27;
    return FState * 0x2545F4914F6CDD1Dull;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  uint64_t FState;
};

constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kZones[] = {"+0900", "+0000", "-0500", "-0800", "+0100",       "+0200",
                                  "+0530", "-0300", "GMT",   "+1000", "-0700 (PDT)", "+0900 (JST)"};
constexpr const char* kNames[] = {"Aiko Tanaka", "Ben Carter",   "Chloe Martin", "Daichi Sato",
                                  "Elena Rossi", "Farid Haddad", "Grace Lee",    "Hiro Yamada"};
constexpr const char* kDomains[] = {"example.com", "example.org", "mail.example.net",
                                    "corp.example.jp"};
constexpr const char* kWords[] = {"meeting",  "schedule", "report", "quarter", "budget",  "please",
                                  "review",   "attached", "thanks", "regards", "project", "update",
                                  "tomorrow", "the",      "and",    "for",     "with",    "about",
                                  "we",       "will",     "send",   "draft",   "final",   "notes"};

std::string dateText(Random& r) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %d %02d:%02d:%02d %s", kDays[r.Below(7)],
                r.Between(1, 28), kMonths[r.Below(12)], r.Between(1998, 2025), r.Below(24),
                r.Below(60), r.Below(60), kZones[r.Below(12)]);
  return buffer;
}

std::string address(Random& r) {
  const char* name = kNames[r.Below(8)];
  std::string local;
  for (const char* p = name; *p; ++p) local += *p == ' ' ? '.' : static_cast<char>(*p | 0x20);
  return std::string(name) + " <" + local + "@" + kDomains[r.Below(4)] + ">";
}

std::string sentence(Random& r) {
  std::string line;
  const int words = r.Between(8, 13);
  for (int i = 0; i < words; ++i) {
    if (i) line += ' ';
    line += kWords[r.Below(24)];
  }
  return line;
}

std::string message(Random& r, int index) {
  std::vector<std::string> headers;
  const int hops = r.Between(3, 6);
  for (int i = 0; i < hops; ++i) {
    char buffer[320];
    std::snprintf(buffer, sizeof buffer,
                  "Received: from mx%d.%s (mx%d.%s [192.0.2.%d])\r\n\tby relay%d.%s with ESMTPS "
                  "id %08llx%08llx\r\n\tfor <user@example.jp>; %s",
                  r.Below(9), kDomains[r.Below(4)], r.Below(9), kDomains[r.Below(4)],
                  r.Between(1, 254), r.Below(9), kDomains[r.Below(4)],
                  static_cast<unsigned long long>(r.Next() >> 32),
                  static_cast<unsigned long long>(r.Next() >> 32), dateText(r).c_str());
    headers.emplace_back(buffer);
  }
  headers.push_back("Return-Path: <bounce-" + std::to_string(index) + "@example.com>");
  headers.push_back("From: " + address(r));
  headers.push_back("To: " + address(r) + ", " + address(r));
  if (r.Below(3) == 0) headers.push_back("Cc: " + address(r));
  headers.push_back("Subject: " + sentence(r));
  headers.push_back("Message-ID: <" + std::to_string(r.Next()) + "." + std::to_string(index) +
                    "@example.com>");
  headers.emplace_back("MIME-Version: 1.0");
  headers.emplace_back("Content-Type: text/plain; charset=\"utf-8\"");
  headers.emplace_back("Content-Transfer-Encoding: 8bit");
  headers.emplace_back("X-Mailer: Example Mail 4.2");
  headers.push_back("DKIM-Signature: v=1; a=rsa-sha256; d=example.com; s=sel;\r\n\tbh=" +
                    std::to_string(r.Next()) + std::to_string(r.Next()) + ";\r\n\tb=" +
                    std::to_string(r.Next()) + std::to_string(r.Next()) + std::to_string(r.Next()));
  // The Date line anywhere among the others; now and then folded.
  const std::string date =
      r.Below(10) == 0 ? "Date: " + dateText(r).replace(3, 2, ",\r\n\t") : "Date: " + dateText(r);
  headers.insert(headers.begin() + r.Between(0, static_cast<int>(headers.size())), date);

  std::string text;
  for (const std::string& h : headers) text += h + "\r\n";
  text += "\r\n";
  const size_t bodySize = static_cast<size_t>(r.Between(1024, 40 * 1024));
  const bool forwarded = r.Below(5) == 0;
  while (text.size() < bodySize) {
    if (forwarded && text.size() > bodySize / 2) {
      text += "\r\n-----Original Message-----\r\nFrom: " + address(r) + "\r\nDate: " + dateText(r) +
              "\r\nSubject: " + sentence(r) + "\r\n\r\n";
      while (text.size() < bodySize) text += "> " + sentence(r) + "\r\n";
      break;
    }
    text += sentence(r) + "\r\n";
  }
  return text;
}

// A short message: a hop, the usual headers with the Date line among them, a few body lines.
std::string smallMessage(Random& r, int index) {
  std::vector<std::string> headers;
  headers.push_back("Received: from mx" + std::to_string(r.Below(9)) + "." + kDomains[r.Below(4)] +
                    " by relay.example.jp; " + dateText(r));
  headers.push_back("From: " + address(r));
  headers.push_back("To: " + address(r));
  headers.push_back("Subject: " + sentence(r));
  headers.push_back("Message-ID: <" + std::to_string(r.Next()) + "." + std::to_string(index) +
                    "@example.com>");
  headers.emplace_back("MIME-Version: 1.0");
  headers.emplace_back("Content-Type: text/plain; charset=\"utf-8\"");
  headers.insert(headers.begin() + r.Between(1, static_cast<int>(headers.size())),
                 "Date: " + dateText(r));
  std::string text;
  for (const std::string& h : headers) text += h + "\r\n";
  text += "\r\n";
  const int lines = r.Between(1, 4);
  for (int i = 0; i < lines; ++i) text += sentence(r) + "\r\n";
  return text;
}

void makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

void writeFile(const std::string& path, const std::string& content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
      std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

// root/gNNN/boxNN, 100 boxes per group and 100 messages per box, every one a message.
int writeSmallTree(const std::string& root, int count, Random& r) {
  constexpr int kPerFolder = 100, kBoxesPerGroup = 100;
  const int folders = (count + kPerFolder - 1) / kPerFolder;
  int written = 0;
  char name[32];
  for (int folder = 0; folder < folders; ++folder) {
    std::snprintf(name, sizeof name, "/g%03d", folder / kBoxesPerGroup);
    std::string path = root + name;
    if (folder % kBoxesPerGroup == 0) makeFolder(path);
    std::snprintf(name, sizeof name, "/box%02d", folder % kBoxesPerGroup);
    path += name;
    makeFolder(path);
    const int here = std::min(kPerFolder, count - written);
    for (int i = 0; i < here; ++i, ++written)
      writeFile(path + "/msg-" + std::to_string(written) + ".eml", smallMessage(r, written));
  }
  std::printf("%d small messages in %d folders under %s\n", written, folders, root.c_str());
  return 0;
}

// FOLDER/eml/boxNN and FOLDER/msg/boxNN, 100 files a folder.
int writeKindsTrees(const std::string& root, int count, Random& r) {
  makeFolder(root + "/eml");
  makeFolder(root + "/msg");
  int64_t emlBytes = 0, msgBytes = 0;
  for (int i = 0; i < count; ++i) {
    const std::string box = "/box" + std::to_string(i / 100);
    if (i % 100 == 0) {
      makeFolder(root + "/eml" + box);
      makeFolder(root + "/msg" + box);
    }
    const size_t size = static_cast<size_t>(r.Between(20 << 10, 60 << 10));
    std::string text = message(r, i);
    while (text.size() < size) text += sentence(r) + "\r\n";
    text.resize(size);
    writeFile(root + "/eml" + box + "/m" + std::to_string(i) + ".eml", text);
    emlBytes += static_cast<int64_t>(text.size());

    const size_t end = text.find("\r\n\r\n") + 4;
    quillmark::testing::OutlookItemShape shape;
    shape.UnicodeHeaders = text.substr(0, end);
    if (i % 5 != 0)
      shape.SubmitTime = quillmark::testing::FileTimeOf(883612800 + r.Below(850'000'000));
    // The headers take twice their size as UTF-16; the rest of the size is the body, and an
    // attachment takes half of it in every fourth item.
    const size_t rest = size > 2 * end + 4096 ? size - 2 * end - 4096 : 0;
    std::string body = text.substr(end);
    if (i % 4 == 0) {
      shape.Attachments = {body.substr(0, rest / 2)};
      body = body.substr(rest / 2);
    }
    body.resize(std::min(body.size(), i % 4 == 0 ? rest / 2 : rest));
    shape.Body = body;
    const std::string item = quillmark::testing::WriteOutlookItem(shape).Bytes;
    writeFile(root + "/msg" + box + "/m" + std::to_string(i) + ".msg", item);
    msgBytes += static_cast<int64_t>(item.size());
  }
  std::printf("%d messages under %s/eml (%lld KB) and %s/msg (%lld KB)\n", count, root.c_str(),
              static_cast<long long>(emlBytes >> 10), root.c_str(),
              static_cast<long long>(msgBytes >> 10));
  return 0;
}

int main(int argc, char** argv) {
  const char* program = argv[0];
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const bool kinds = argc > 1 && std::strcmp(argv[1], "--kinds") == 0;
  if (small || kinds) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--small | --kinds] FOLDER COUNT [SEED]\n", program);
    return 2;
  }
  const std::string root = argv[1];
  const int count = std::atoi(argv[2]);
  Random r(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  makeFolder(root);
  if (small) return writeSmallTree(root, count, r);
  if (kinds) return writeKindsTrees(root, count, r);
  // Folders of 100 messages: root/yNN/boxNN, and every third box has a sub-box holding
  // a share of its messages (the third level).
  constexpr int kPerFolder = 100;
  const int folders = (count + kPerFolder - 1) / kPerFolder;
  int written = 0;
  for (int folder = 0; folder < folders; ++folder) {
    std::string path = root + "/y" + std::to_string(folder / 20);
    makeFolder(path);
    path += "/box" + std::to_string(folder % 20);
    makeFolder(path);
    const bool hasSub = folder % 3 == 0;
    if (hasSub) makeFolder(path + "/archive");
    const int here = std::min(kPerFolder, count - written);
    for (int i = 0; i < here; ++i, ++written) {
      const std::string where = hasSub && i % 4 == 0 ? path + "/archive" : path;
      const char* extension = written % 50 == 7 ? ".EML" : ".eml";
      writeFile(where + "/msg-" + std::to_string(written) + extension, message(r, written));
    }
    if (folder % 10 == 0) writeFile(path + "/index.txt", "not a message\n");
  }
  std::printf("%d messages in %d folders under %s\n", written, folders, root.c_str());
  return 0;
}
