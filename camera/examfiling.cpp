/*
 * Defines the interface's defaulted virtual destructor out of line.
 */
#include "camera/examfiling.h"

namespace sorvan::camera {

ExamFiling::~ExamFiling() = default;

} // namespace sorvan::camera
