#pragma once
// The words the lists of built-in models share, in the wizard's model step and on the Model page:
// a model's size and memory lines, and whether a download problem means the model hub could not
// be reached. Pure.
#include <QString>
#include <cstdint>
#include <string>

namespace moxel::ModelWords {

inline constexpr const char* hubUnreachable =
    "The model hub can\u2019t be reached from this computer. Use Ollama on this computer or a cloud provider "
    "instead, or try again later.";

// "Runs on any computer with 8 GB", or "Best with 16 GB of memory or more".
QString memoryLine(int memoryGB);
// "1.23 GB": a byte count in the file style (ByteCount::file).
QString sizeText(int64_t bytes);
// A download problem that says the hub could not be reached or gave nothing (no connection, no
// name, refused, cut off).
bool unreachable(const std::string& problem);

}  // namespace moxel::ModelWords
