#include "mkdoll/quantiser.h"

#include <algorithm>
#include <numeric>

namespace kiss::mkdoll {
namespace {

// Weighted sums over a set of colours, from which their mean and their
// squared error around it follow.
struct Sums {
  double weight = 0;
  double l = 0;
  double a = 0;
  double b = 0;
  double squares = 0;  // the weighted sum of |x|^2

  void Add(const Lab& x, double w) {
    weight += w;
    l += w * x.l;
    a += w * x.a;
    b += w * x.b;
    squares += w * (x.l * x.l + x.a * x.a + x.b * x.b);
  }
  Lab Mean() const { return {l / weight, a / weight, b / weight}; }
  double Error() const {
    if (weight <= 0) return 0;
    const double error = squares - (l * l + a * a + b * b) / weight;
    return error > 0 ? error : 0;
  }
};

Sums Difference(const Sums& whole, const Sums& part) {
  return {whole.weight - part.weight, whole.l - part.l, whole.a - part.a, whole.b - part.b,
          whole.squares - part.squares};
}

double Coordinate(const Lab& x, int axis) { return axis == 0 ? x.l : axis == 1 ? x.a : x.b; }

struct Box {
  std::size_t begin = 0;
  std::size_t end = 0;
  Sums sums;
};

class Quantiser {
 public:
  Quantiser(const std::vector<HistogramEntry>& histogram, std::size_t maxColors) : maxColors_(maxColors) {
    labs_.reserve(histogram.size());
    weights_.reserve(histogram.size());
    for (const HistogramEntry& entry : histogram) {
      labs_.push_back(ToLab(entry.color));
      weights_.push_back(static_cast<double>(entry.count));
    }
  }

  Quantised Run() {
    MedianCut();
    for (int step = 0; step < kMaxSteps; ++step) {
      const double error = Assign(centroids_);
      if (!Update()) break;
      if (step > 0 && previousError_ - error <= kSettled * previousError_) break;
      previousError_ = error;
    }
    return Finish();
  }

 private:
  static constexpr int kMaxSteps = 16;
  // A step that lowers the squared error by less than this share of it ends
  // the refinement.
  static constexpr double kSettled = 1e-5;

  // Splits the box of the largest squared error until there are as many
  // boxes as colours wanted; its colours are sorted along the axis they
  // spread most on and cut where the two halves' error is least. The
  // colours are moved themselves, so that a box's lie side by side.
  void MedianCut() {
    points_.resize(labs_.size());
    for (std::size_t i = 0; i < labs_.size(); ++i) points_[i] = {labs_[i], weights_[i], static_cast<std::uint32_t>(i)};
    std::vector<Box> boxes(1);
    boxes[0].end = points_.size();
    boxes[0].sums = SumsOf(0, points_.size());
    while (boxes.size() < maxColors_) {
      std::size_t chosen = boxes.size();
      double largest = 0;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].end - boxes[i].begin >= 2 && boxes[i].sums.Error() > largest) {
          largest = boxes[i].sums.Error();
          chosen = i;
        }
      }
      if (chosen == boxes.size()) break;
      Box upper;
      Split(boxes[chosen], upper);
      boxes.push_back(upper);
    }
    centroids_.clear();
    assignment_.assign(labs_.size(), 0);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      centroids_.push_back(boxes[k].sums.Mean());
      for (std::size_t i = boxes[k].begin; i < boxes[k].end; ++i) {
        assignment_[points_[i].index] = static_cast<std::uint32_t>(k);
      }
    }
    points_.clear();
    points_.shrink_to_fit();
  }

  Sums SumsOf(std::size_t begin, std::size_t end) const {
    Sums sums;
    for (std::size_t i = begin; i < end; ++i) sums.Add(points_[i].lab, points_[i].weight);
    return sums;
  }

  void Split(Box& box, Box& upper) {
    const Lab mean = box.sums.Mean();
    double spread[3] = {};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      const Lab& x = points_[i].lab;
      const double w = points_[i].weight;
      spread[0] += w * (x.l - mean.l) * (x.l - mean.l);
      spread[1] += w * (x.a - mean.a) * (x.a - mean.a);
      spread[2] += w * (x.b - mean.b) * (x.b - mean.b);
    }
    int axis = 0;
    if (spread[1] > spread[axis]) axis = 1;
    if (spread[2] > spread[axis]) axis = 2;
    // Ties in the coordinate go by the histogram's order, for one order
    // on every system.
    std::sort(points_.begin() + static_cast<std::ptrdiff_t>(box.begin),
              points_.begin() + static_cast<std::ptrdiff_t>(box.end), [axis](const Point& p, const Point& q) {
                const double cp = Coordinate(p.lab, axis);
                const double cq = Coordinate(q.lab, axis);
                return cp < cq || (cp == cq && p.index < q.index);
              });
    Sums lower;
    double bestError = -1;
    std::size_t cut = box.begin + 1;
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      lower.Add(points_[i].lab, points_[i].weight);
      const double error = lower.Error() + Difference(box.sums, lower).Error();
      if (bestError < 0 || error < bestError) {
        bestError = error;
        cut = i + 1;
      }
    }
    upper.begin = cut;
    upper.end = box.end;
    // The upper half summed afresh: a difference of large sums would lose
    // the precision a small box needs.
    upper.sums = SumsOf(cut, box.end);
    box.end = cut;
    box.sums = SumsOf(box.begin, cut);
  }

  // Gives every colour its nearest entry of `entries`, starting from the
  // one it had; returns the weighted squared error. A colour no farther
  // from its entry than half the distance from that entry to the next
  // nearest keeps it without a search (no other can be nearer). Otherwise
  // the entries are looked at in the order of their lightness, outward from
  // the colour's, and the search ends where the lightness alone is farther
  // than the best.
  double Assign(const std::vector<Lab>& entries) {
    const std::size_t count = entries.size();
    std::vector<std::uint32_t> byLightness(count);
    std::iota(byLightness.begin(), byLightness.end(), 0u);
    std::sort(byLightness.begin(), byLightness.end(), [&](std::uint32_t p, std::uint32_t q) {
      return entries[p].l < entries[q].l || (entries[p].l == entries[q].l && p < q);
    });
    std::vector<Lab> sorted(count);
    std::vector<double> lightness(count);
    for (std::size_t j = 0; j < count; ++j) {
      sorted[j] = entries[byLightness[j]];
      lightness[j] = sorted[j].l;
    }
    // A quarter of the squared distance from each entry to its nearest other.
    std::vector<double> alone(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
      double nearest = -1;
      for (std::size_t j = 0; j < count; ++j) {
        if (j == k) continue;
        const double distance = SquaredDistance(entries[k], entries[j]);
        if (nearest < 0 || distance < nearest) nearest = distance;
      }
      alone[k] = nearest < 0 ? 0 : nearest / 4;
    }
    double total = 0;
    for (std::size_t i = 0; i < labs_.size(); ++i) {
      const Lab& x = labs_[i];
      std::uint32_t best = assignment_[i];
      double bestDistance = SquaredDistance(x, entries[best]);
      if (bestDistance < alone[best]) {
        total += weights_[i] * bestDistance;
        continue;
      }
      const auto start =
          static_cast<std::size_t>(std::lower_bound(lightness.begin(), lightness.end(), x.l) - lightness.begin());
      for (std::size_t j = start; j < count; ++j) {
        const double dl = lightness[j] - x.l;
        if (dl * dl >= bestDistance) break;
        const double distance = SquaredDistance(x, sorted[j]);
        if (distance < bestDistance || (distance == bestDistance && byLightness[j] < best)) {
          bestDistance = distance;
          best = byLightness[j];
        }
      }
      for (std::size_t j = start; j-- > 0;) {
        const double dl = x.l - lightness[j];
        if (dl * dl >= bestDistance) break;
        const double distance = SquaredDistance(x, sorted[j]);
        if (distance < bestDistance || (distance == bestDistance && byLightness[j] < best)) {
          bestDistance = distance;
          best = byLightness[j];
        }
      }
      assignment_[i] = best;
      total += weights_[i] * bestDistance;
    }
    return total;
  }

  // Moves every entry to the mean of its colours. An entry left with none
  // moves to the colour that is farthest from its own entry (weighted),
  // which then becomes its only colour. Returns false when nothing moved.
  bool Update() {
    std::vector<Sums> sums(centroids_.size());
    for (std::size_t i = 0; i < labs_.size(); ++i) sums[assignment_[i]].Add(labs_[i], weights_[i]);
    bool moved = false;
    for (std::size_t k = 0; k < centroids_.size(); ++k) {
      Lab next;
      if (sums[k].weight > 0) {
        next = sums[k].Mean();
      } else {
        std::size_t farthest = 0;
        double largest = -1;
        for (std::size_t i = 0; i < labs_.size(); ++i) {
          const double error = weights_[i] * SquaredDistance(labs_[i], centroids_[assignment_[i]]);
          if (error > largest) {
            largest = error;
            farthest = i;
          }
        }
        next = labs_[farthest];
        assignment_[farthest] = static_cast<std::uint32_t>(k);
      }
      if (next.l != centroids_[k].l || next.a != centroids_[k].a || next.b != centroids_[k].b) moved = true;
      centroids_[k] = next;
    }
    return moved;
  }

  // Rounds the entries to 8-bit colours (one entry for each colour), gives
  // every colour its nearest, and puts the entries in order of the pixels
  // they take, most first, leaving out those that take none.
  Quantised Finish() {
    std::vector<PackedRgb> rounded;
    std::vector<std::uint32_t> merged(centroids_.size());
    for (std::size_t k = 0; k < centroids_.size(); ++k) {
      const PackedRgb rgb = NearestRgb(centroids_[k]);
      const auto found = std::find(rounded.begin(), rounded.end(), rgb);
      merged[k] = static_cast<std::uint32_t>(found - rounded.begin());
      if (found == rounded.end()) rounded.push_back(rgb);
    }
    for (std::uint32_t& entry : assignment_) entry = merged[entry];
    std::vector<Lab> labs;
    for (const PackedRgb rgb : rounded) labs.push_back(ToLab(rgb));
    Assign(labs);

    std::vector<double> used(rounded.size(), 0);
    for (std::size_t i = 0; i < labs_.size(); ++i) used[assignment_[i]] += weights_[i];
    std::vector<std::uint32_t> ranked(rounded.size());
    std::iota(ranked.begin(), ranked.end(), 0u);
    std::sort(ranked.begin(), ranked.end(),
              [&](std::uint32_t p, std::uint32_t q) { return used[p] > used[q] || (used[p] == used[q] && p < q); });
    std::vector<std::uint32_t> place(rounded.size());
    Quantised result;
    for (const std::uint32_t k : ranked) {
      if (used[k] <= 0) break;
      place[k] = static_cast<std::uint32_t>(result.palette.size());
      result.palette.push_back(rounded[k]);
    }
    result.entryOf.resize(labs_.size());
    double weight = 0;
    double sum = 0;
    for (std::size_t i = 0; i < labs_.size(); ++i) {
      result.entryOf[i] = place[assignment_[i]];
      const double error = SquareRoot(SquaredDistance(labs_[i], labs[assignment_[i]]));
      weight += weights_[i];
      sum += weights_[i] * error;
      result.worstError = std::max(result.worstError, error);
    }
    result.meanError = weight > 0 ? sum / weight : 0;
    return result;
  }

  std::size_t maxColors_;
  std::vector<Lab> labs_;
  std::vector<double> weights_;
  // A colour as the median cut moves it: its Oklab colour, its weight and
  // its place in the histogram.
  struct Point {
    Lab lab;
    double weight = 0;
    std::uint32_t index = 0;
  };
  std::vector<Point> points_;
  std::vector<Lab> centroids_;
  std::vector<std::uint32_t> assignment_;
  double previousError_ = 0;
};

}  // namespace

Quantised Quantise(const std::vector<HistogramEntry>& histogram, std::size_t maxColors) {
  if (histogram.size() <= maxColors) {
    Quantised result;
    result.exact = true;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
      result.palette.push_back(histogram[i].color);
      result.entryOf.push_back(static_cast<std::uint32_t>(i));
    }
    return result;
  }
  return Quantiser(histogram, maxColors).Run();
}

std::uint32_t NearestEntry(const std::vector<Lab>& labs, const Lab& lab) {
  std::uint32_t best = 0;
  double bestDistance = 0;
  for (std::size_t k = 0; k < labs.size(); ++k) {
    const double distance = SquaredDistance(labs[k], lab);
    if (k == 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(k);
    }
  }
  return best;
}

}  // namespace kiss::mkdoll
