#pragma once

#include <QString>

namespace sorvan {

// What the header of a video file says about its first stream, read without decoding a frame.
struct VideoHeader {
    // Frames of the file's first stream when that stream is video; -1 when the file cannot be read
    // or its first stream is not video (an AVI whose first stream is audio, a file that is no video).
    int frameCount = -1;
    // Frames per second of that stream; 0 when the header does not say.
    double framesPerSecond = 0;
    bool isVideo() const { return frameCount >= 0; }
};

// Reads the header of the video file at `path` (a path of the file system) through libavformat.
VideoHeader readVideoHeader(const QString& path);

} // namespace sorvan
