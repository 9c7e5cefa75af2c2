// What ffprobe reads in a movie file: its streams' fields and its video key frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace moviecheck {

// One stream's fields, as ffprobe names them ("codec_type", "profile", "sample_rate"...).
using Fields = std::map<std::string, std::string>;

inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    ::pclose(pipe);
  }
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// `-of compact` lines: key=value pairs separated by '|'.
inline Fields ParseCompact(const std::string& line) {
  Fields fields;
  std::istringstream in(line);
  for (std::string pair; std::getline(in, pair, '|');) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) fields[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  return fields;
}

inline std::vector<Fields> Streams(const std::string& path) {
  std::vector<Fields> streams;
  for (const std::string& line :
       Lines(Run("ffprobe -v error -show_entries stream=codec_type,codec_name,profile,width,height,bit_rate,"
                 "sample_rate,channels,start_time,duration,nb_frames -of compact=p=0 '" + path + "'"))) {
    streams.push_back(ParseCompact(line));
  }
  return streams;
}

// The stream of this type, or empty fields.
inline Fields Stream(const std::vector<Fields>& streams, const std::string& type) {
  for (const Fields& s : streams) {
    if (s.count("codec_type") != 0 && s.at("codec_type") == type) return s;
  }
  return {};
}

inline double Number(const Fields& fields, const std::string& key) {
  auto found = fields.find(key);
  return found == fields.end() ? -1 : std::atof(found->second.c_str());
}

// Presentation times (seconds) of the video packets, and of the key frames among them.
struct VideoPackets {
  std::vector<double> times, key_times;
};

inline VideoPackets Packets(const std::string& path) {
  VideoPackets packets;
  for (const std::string& line : Lines(Run("ffprobe -v error -select_streams v -show_entries packet=pts_time,flags "
                                           "-of compact=p=0 '" + path + "'"))) {
    const Fields fields = ParseCompact(line);
    const double time = Number(fields, "pts_time");
    packets.times.push_back(time);
    if (fields.count("flags") != 0 && fields.at("flags").find('K') != std::string::npos) packets.key_times.push_back(time);
  }
  return packets;
}

// The types of the file's top-level boxes, in order ("ftyp", "moov", "moof", "mdat"...).
inline std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::vector<std::string> boxes;
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const uint64_t end = static_cast<uint64_t>(in.tellg());
  uint64_t at = 0;
  while (at + 8 <= end) {
    unsigned char head[16] = {};
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(head), 16);
    uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    if (size == 1) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
    } else if (size == 0) {
      size = end - at;
    }
    if (size < 8) break;
    boxes.emplace_back(reinterpret_cast<char*>(head) + 4, 4);
    at += size;
  }
  return boxes;
}

// A figure of the sound track's volumedetect report in dB (silence is about -91), or 0 when
// ffmpeg finds no sound track.
inline double Volume(const std::string& path, const std::string& figure) {
  const std::string report = Run("ffmpeg -nostats -i '" + path + "' -map 0:a -af volumedetect -f null - 2>&1");
  const size_t at = report.find(figure + ":");
  return at == std::string::npos ? 0 : std::atof(report.c_str() + at + figure.size() + 1);
}
inline double MeanVolume(const std::string& path) { return Volume(path, "mean_volume"); }
inline double MaxVolume(const std::string& path) { return Volume(path, "max_volume"); }

// The number of video frames a full decode yields.
inline int DecodedFrames(const std::string& path) {
  const std::string count =
      Run("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '" + path + "'");
  return std::atoi(count.c_str());
}

}  // namespace moviecheck
