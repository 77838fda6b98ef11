// The move sequence of the zero-window nodes in check: a hash move that fits the position is
// tried alone first, and the evasions are generated only when it did not cut. They are then
// keyed by the evasion ordering with the hash move's entry dropped: already searched, it
// becomes the 0 that sorts last and ends the list.
#pragma once

#include "position/movegen.h"
#include "position/types.h"
#include "search/history.h"

template <Color Us> class EvasionSequence {
  public:
    // hash_move: the table's move, 0 for none. One that is not pseudo-legal here is dropped,
    // and hash_move() then reads 0.
    explicit EvasionSequence(Move hash_move) {
        if (hash_move && move_is_valid<Us>(hash_move)) {
            hash_ = hash_move;
            list_[0] = hash_move;
            end_ = list_ + 1;
            generated_ = false;
        } else {
            hash_ = 0;
            end_ = gen_evasions<Us>(list_, ~Bitboard(0));
            score_and_sort_moves_drop_hash(end_, list_, 0);
            generated_ = true;
        }
        cur_ = list_;
    }

    Move hash_move() const { return hash_; }

    // The next entry (move with its generator marks and key), 0 when the sequence is over.
    MoveEntry next() {
        if (cur_ == end_ || *cur_ == 0) {
            if (generated_) return 0;
            end_ = gen_evasions<Us>(cur_, ~Bitboard(0));
            score_and_sort_moves_drop_hash(end_, cur_, hash_);
            generated_ = true;
            if (cur_ == end_ || *cur_ == 0) return 0;
        }
        return *cur_++;
    }

  private:
    MoveEntry list_[256];
    MoveEntry* cur_;
    MoveEntry* end_;
    Move hash_;
    bool generated_;
};
