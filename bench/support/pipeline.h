/*
** pipeline.h -- what the node benchmarks share: a caller's line made of a
** pipe (keys written to PipeKeysFd() arrive as the caller's; the read end
** is offered to poll(2) like a real backend's descriptor), a hook that
** sees every text sent to the caller, and the CPU time of the calling
** thread.
*/
#ifndef TARN_BENCH_SUPPORT_PIPELINE_H
#define TARN_BENCH_SUPPORT_PIPELINE_H

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/serial.h"

namespace pipeline {

inline int *Fds() {
  static int fds[2] = {-1, -1};
  if (fds[0] < 0 && pipe(fds) != 0) abort();
  return fds;
}

using SendHook = void (*)(const char *data, size_t n);

inline SendHook &Hook() {
  static SendHook hook = nullptr;
  return hook;
}

inline bool Readable() {
  struct pollfd p = {Fds()[0], POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

inline int Init() { return SERIAL_DRIVER_PRESENT; }
inline void Nothing() {}
inline void Byte(uint8_t) {}
inline void Int(int) {}
inline void Send(const char *data, size_t n) {
  if (Hook()) Hook()(data, n);
}
inline int Receive() {
  unsigned char c = 0;
  return read(Fds()[0], &c, 1) == 1 ? c : 0;
}
inline uint16_t Status() {
  uint16_t s = SERIAL_STATUS_CARRIER | SERIAL_STATUS_OUTPUT_EMPTY;
  if (Readable()) s |= SERIAL_STATUS_DATA_READY;
  return s;
}
inline void CallerInfo(SerialCallerInfo *) {}
inline int WaitDescriptors(int *fds, int max) {
  if (max < 1) return 0;
  fds[0] = Fds()[0];
  return 1;
}

}  // namespace pipeline

/* The serial driver of the pipe line; sends go to the hook, if any. */
inline const SerialDriver *PipeDriver(pipeline::SendHook onSend = nullptr) {
  pipeline::Hook() = onSend;
  static SerialDriver d = [] {
    SerialDriver p{};
    p.name = "pipe";
    p.Init = pipeline::Init;
    p.Deinit = pipeline::Nothing;
    p.SetLine = pipeline::Byte;
    p.FlowControl = pipeline::Byte;
    p.Watchdog = pipeline::Int;
    p.Dtr = pipeline::Int;
    p.Send = pipeline::Send;
    p.Receive = pipeline::Receive;
    p.Status = pipeline::Status;
    p.PurgeReceive = pipeline::Nothing;
    p.WaitDescriptors = pipeline::WaitDescriptors;
    p.CallerInfo = pipeline::CallerInfo;
    p.Flush = pipeline::Nothing;
    return p;
  }();
  return &d;
}

/* The write end: what is written there the caller typed. */
inline int PipeKeysFd() { return pipeline::Fds()[1]; }

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* CPU seconds (user and system) of the calling thread. */
inline double ThreadCpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

#endif
