#pragma once
// The durations of one stage of the frame road, one per frame, for the
// median and the worst case of the run.

#include <cstddef>
#include <vector>

namespace veyra::frameserver {

class StageTimes {
public:
    void Add(double milliseconds) { samples_.push_back(milliseconds); }

    std::size_t Count() const { return samples_.size(); }
    // Both 0 while nothing was measured.
    double Median() const;
    double Max() const;

private:
    std::vector<double> samples_;
};

}  // namespace veyra::frameserver
