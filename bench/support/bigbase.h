/*
** bigbase.h -- a large message base for the benchmarks, written straight
** into its files as appends lay them down: three lines of text each,
** every seventh message to JOHN SMITH, every thousandth holding ZEBRA,
** and, when asked, every killEvery-th killed (for the pack).
*/
#ifndef TARN_BENCH_SUPPORT_BIGBASE_H
#define TARN_BENCH_SUPPORT_BIGBASE_H

#include <cstdio>
#include <string>
#include <vector>

#include "records/msgbase.h"
#include "records/msgrecords.h"

inline const char *const BIG_BASE_WORDS[] = {"modem", "board", "sysop", "baud", "door",
                                             "file",  "echo",  "node",  "call", "line"};

// A base of count messages written straight into its files, as appends
// lay them down; every thousandth message holds ZEBRA, every killEvery-th
// (none when 0) is killed.
inline void WriteBase(const std::string &prefix, int32_t count, int32_t killEvery = 0) {
  FILE *dat = fopen((prefix + ".DAT").c_str(), "wb");
  FILE *ndx = fopen((prefix + ".NDX").c_str(), "wb");
  MessageBaseHeader bh;
  uint8_t block0[MSG_BLOCK_SIZE];
  EncodeBaseHeader(bh, block0);
  fwrite(block0, 1, sizeof block0, dat);
  int32_t next = 1;
  std::string out;
  for (int32_t m = 1; m <= count; m++) {
    MessageHeader h;
    h.MessageNumber = m;
    h.From = "CALLER " + std::to_string(m % 500);
    h.To = m % 7 == 0 ? "JOHN SMITH" : "ALL";
    h.Subject = "About the " + std::string(BIG_BASE_WORDS[m % 10]);
    h.Date = "12/20/91";
    h.Time = "10:42";
    h.Active = killEvery > 0 && m % killEvery == 0 ? 0 : 1;
    std::vector<std::string> lines;
    for (int l = 0; l < 3; l++) {
      std::string line;
      for (int w = 0; w < 8; w++) line += std::string(BIG_BASE_WORDS[(m + l * 3 + w) % 10]) + " ";
      lines.push_back(line);
    }
    if (m % 1000 == 500) lines[1] += "ZEBRA";
    std::string text = EncodeMessageText(lines);
    h.TextBlocks = static_cast<uint8_t>(TextBlocksFor(text.size()));
    std::string rec(MSG_BLOCK_SIZE, '\0');
    EncodeMessageHeader(h, reinterpret_cast<uint8_t *>(&rec[0]));
    rec += text;
    rec.resize(static_cast<size_t>(h.TextBlocks + 1) * MSG_BLOCK_SIZE, '\0');
    out += rec;
    uint8_t entry[MSG_INDEX_ENTRY_SIZE];
    EncodeIndexEntry(IndexEntryFor(h, next), entry);
    fwrite(entry, 1, sizeof entry, ndx);
    next += h.TextBlocks + 1;
    if (out.size() > (8u << 20)) {
      fwrite(out.data(), 1, out.size(), dat);
      out.clear();
    }
  }
  fwrite(out.data(), 1, out.size(), dat);
  bh.NextFreeBlock = next;
  bh.HighMessage = count;
  bh.LowMessage = count > 0 ? 1 : 0;
  EncodeBaseHeader(bh, block0);
  fseek(dat, 0, SEEK_SET);
  fwrite(block0, 1, sizeof block0, dat);
  fclose(dat);
  fclose(ndx);
}

#endif
