/*
 * Builds the attack tables: shifts for pawn, knight and king, ray walks for the sliders, and
 * multiplied blocker sets as indices into the stored slider results. initAttackTables must finish
 * before any table lookup; slidingAttacks needs no table and is the source of masks, slots, lines
 * and between sets. Squares run from a1 = 0 along the ranks to h8 = 63, which all shifts rely on.
 */
#include "core/attacks.h"

namespace talvek::core {

namespace attack_tables {
Bitboard pawn[2][64];
Bitboard knight[64];
Bitboard king[64];
Bitboard betweenSet[64][64];
Bitboard lineSet[64][64];
Magic rookMagics[64];
Magic bishopMagics[64];
}  // namespace attack_tables

namespace {

// The sizes are the sums of 2^(mask squares) over the board. For rooks that is 4 * 4096 + 24 *
// 2048 + 36 * 1024 = 102400, so a wider mask would overrun the array.
Bitboard rookStorage[102400];
Bitboard bishopStorage[5248];

// Steps as {file, rank}.
constexpr int ROOK_DIRS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

void initLeapers() {
  using namespace attack_tables;
  for (Square s = 0; s < 64; ++s) {
    const Bitboard b = bit(s);
    // The file masks remove steps that wrap round the board edge: h2 is 15, and 15 + 9 = 24 is a4,
    // which ~FILE_A drops. Steps past the first or last rank fall out of the 64 bits.
    pawn[WHITE][s] = ((b << 7) & ~FILE_H) | ((b << 9) & ~FILE_A);
    pawn[BLACK][s] = ((b >> 9) & ~FILE_H) | ((b >> 7) & ~FILE_A);
    // A jump two files sideways can wrap onto either of two files, so those shifts mask both.
    knight[s] = ((b << 17) & ~FILE_A) | ((b << 15) & ~FILE_H) | ((b >> 15) & ~FILE_A) |
                ((b >> 17) & ~FILE_H) | ((b << 10) & ~(FILE_A | FILE_B)) |
                ((b << 6) & ~(FILE_G | FILE_H)) | ((b >> 6) & ~(FILE_A | FILE_B)) |
                ((b >> 10) & ~(FILE_G | FILE_H));
    king[s] = (b << 8) | (b >> 8) | ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H) |
              ((b << 9) & ~FILE_A) | ((b << 7) & ~FILE_H) | ((b >> 7) & ~FILE_A) |
              ((b >> 9) & ~FILE_H);
  }
}

Bitboard relevantMask(bool rook, Square s) {
  // A man on the last square of a ray cannot shorten it, so edges are left out of the mask. The
  // slider's own rank and file stay in: a rook on a1 keeps a2 to a7 and b1 to g1, 12 squares.
  Bitboard edges = ((RANK_1 | RANK_8) & ~(RANK_1 << (8 * rankOf(s)))) |
                   ((FILE_A | FILE_H) & ~(FILE_A << fileOf(s)));
  return slidingAttacks(rook, s, 0) & ~edges;
}

// Multipliers that map every blocker subset of a square's mask to its own slot, a1 first.
// They were found once by a random search (sparse xorshift candidates tried until one maps
// no two different attack sets to the same slot); recording them spares every start-up the
// search.
constexpr uint64_t ROOK_MULTIPLIERS[64] = {
    0x1080004008801020ULL, 0x0840092002c03000ULL, 0x1900200010400900ULL, 0x0880100008000480ULL,
    0x4200100420080200ULL, 0x8100020100080400ULL, 0x0200040110886200ULL, 0x0200008040220411ULL,
    0x0404800084400220ULL, 0x0000401000402000ULL, 0x0086001081220440ULL, 0x0408800800100280ULL,
    0x000a001201040820ULL, 0x8848800200840080ULL, 0x4001000100040200ULL, 0x0442000102105084ULL,
    0x9080010020804100ULL, 0x0040404000201009ULL, 0x0000808010002009ULL, 0x2200090021d00100ULL,
    0x0008008008040080ULL, 0x0004004002010040ULL, 0x0011040008015042ULL, 0x00000a0001768104ULL,
    0x0000800080204009ULL, 0x2010004140002001ULL, 0x9800200280100080ULL, 0x1000100080080080ULL,
    0x0442000a00049020ULL, 0x2100040080020080ULL, 0x0800120400900148ULL, 0x0010040a00128541ULL,
    0x2800804000800030ULL, 0x1010002000400041ULL, 0x4000200011004100ULL, 0x0610008410800800ULL,
    0x0400802402800800ULL, 0xc100020080800400ULL, 0x0002000802000401ULL, 0x0182085882000401ULL,
    0x0220204000808000ULL, 0x2860100040024022ULL, 0x0001002004110040ULL, 0x99101042000a0020ULL,
    0x0004080004008080ULL, 0x0010040002008080ULL, 0x2012004881020004ULL, 0x8300842444820011ULL,
    0x0088403882010200ULL, 0x0820400080210100ULL, 0x0110910040a00300ULL, 0x0801100280080480ULL,
    0x0242009008200600ULL, 0x1002000489500200ULL, 0x0040800200010080ULL, 0x0091800041000080ULL,
    0x0000209300488001ULL, 0x04c1002414824001ULL, 0x020020000b001041ULL, 0x7000100004200901ULL,
    0x8002002004100802ULL, 0x30010002084c0007ULL, 0x0888221800813004ULL, 0x4000002840840112ULL,
};
// Like the rook numbers, these fit only the masks of relevantMask and the index formula of
// magicLookup. If either changes, subsets with different attacks may share a slot.
constexpr uint64_t BISHOP_MULTIPLIERS[64] = {
    0xa010041108003100ULL, 0x006082020a002900ULL, 0x6810010619200000ULL, 0x08281a0520000408ULL,
    0x0001104001000400ULL, 0x0018901008048400ULL, 0x00040a0210245280ULL, 0x000200210808a402ULL,
    0x9140048410821200ULL, 0x0800091010820041ULL, 0x20504804832202c0ULL, 0x0100091401081000ULL,
    0x8021011140000012ULL, 0x0810020804450400ULL, 0x208b0542109008a2ULL, 0x0080084a08040204ULL,
    0x0040e2a80811244cULL, 0x2505022008008108ULL, 0x0430220100420040ULL, 0x010a040420220040ULL,
    0x1105000290400000ULL, 0x0093001200822120ULL, 0x4000a62048043004ULL, 0x280120048a015004ULL,
    0x006090002a020814ULL, 0x44042000240800d0ULL, 0x01102800040a4400ULL, 0x1004080080220040ULL,
    0x0001001011004024ULL, 0x0010044000805040ULL, 0x0914041200820100ULL, 0x0004821012821480ULL,
    0x0024040500c05021ULL, 0x0088611002080200ULL, 0x0116080a00040020ULL, 0x4000020080080080ULL,
    0x2450450140840040ULL, 0x0000880201484100ULL, 0x0222020404020092ULL, 0x8081110600002e00ULL,
    0x2842101105000801ULL, 0x1100809008001025ULL, 0x00020202221c0400ULL, 0x0422014022009020ULL,
    0x0210046102100c00ULL, 0xc004008082029102ULL, 0x00aa461801101200ULL, 0x0404080080201108ULL,
    0x020542108c205002ULL, 0x0410544804100100ULL, 0x0040910841100000ULL, 0x0400200042021100ULL,
    0x00004204850400c0ULL, 0x0200100410a42102ULL, 0x1040020801210102ULL, 0x0805040410420000ULL,
    0x2884804130100200ULL, 0x800c262201242000ULL, 0x1058000194108800ULL, 0x0014221054420204ULL,
    0x0104000012a02200ULL, 0x0200881003300100ULL, 0x0140400202840100ULL, 0x0402020801010201ULL,
};

// Fills one square's slice of the table: each blocker subset's attack set at its slot.
void fillMagic(bool rook, Square s, uint64_t multiplier, Magic& m, Bitboard* storage) {
  m.mask = relevantMask(rook, s);
  // Keeps just the top bits of the product: a mask of 12 squares gives shift 52 and slots 0 to
  // 4095.
  m.shift = 64 - popCount(m.mask);
  m.magic = multiplier;
  m.attacks = storage;
  Bitboard subset = 0;
  do {
    // The index must be computed exactly as in magicLookup. Two subsets may share a slot when
    // their attack sets are equal.
    storage[(subset * multiplier) >> m.shift] = slidingAttacks(rook, s, subset);
    // Steps through every subset of the mask and returns to 0 after the full one. For mask 101 the
    // order is 000, 001, 100, 101. The empty subset comes first, hence the do-while.
    subset = (subset - m.mask) & m.mask;
  } while (subset);
}

void initLines() {
  using namespace attack_tables;
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      // Squares that share no rank, file or diagonal, and a square with itself, keep empty sets.
      betweenSet[a][b] = lineSet[a][b] = 0;
      if (a == b) continue;
      for (bool rook : {true, false}) {
        // Two different squares are aligned either as a rook or as a bishop moves, not both, so
        // the first hit ends the loop.
        if (!(slidingAttacks(rook, a, 0) & bit(b))) continue;
        // On an empty board both rays cover the whole common line except their own squares, which
        // are added back.
        lineSet[a][b] = (slidingAttacks(rook, a, 0) & slidingAttacks(rook, b, 0)) | bit(a) | bit(b);
        // Each square blocks the other's ray, so only the squares strictly between remain: a1 and
        // a4 give a2 and a3, neighbours give none.
        betweenSet[a][b] = slidingAttacks(rook, a, bit(b)) & slidingAttacks(rook, b, bit(a));
        break;
      }
    }
}

}  // namespace

// The first man met is included whatever its colour, so callers remove their own men. The slider's
// own square is not.
Bitboard slidingAttacks(bool rook, Square s, Bitboard occupied) {
  Bitboard result = 0;
  for (const auto& d : rook ? ROOK_DIRS : BISHOP_DIRS) {
    int f = fileOf(s) + d[0], r = rankOf(s) + d[1];
    // File and rank are tested separately, so a ray ends at the edge and cannot wrap to the next
    // rank.
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const Square t = makeSquare(f, r);
      result |= bit(t);
      if (occupied & bit(t)) break;
      f += d[0];
      r += d[1];
    }
  }
  return result;
}

void initAttackTables() {
  initLeapers();
  Bitboard* next = rookStorage;
  for (Square s = 0; s < 64; ++s) {
    fillMagic(true, s, ROOK_MULTIPLIERS[s], attack_tables::rookMagics[s], next);
    // Slices lie back to back, each as long as its square's subset count: a1 takes 4096 slots and
    // b1, with 11 mask squares, the next 2048.
    next += size_t(1) << popCount(attack_tables::rookMagics[s].mask);
  }
  next = bishopStorage;
  for (Square s = 0; s < 64; ++s) {
    fillMagic(false, s, BISHOP_MULTIPLIERS[s], attack_tables::bishopMagics[s], next);
    next += size_t(1) << popCount(attack_tables::bishopMagics[s].mask);
  }
  initLines();
}

}  // namespace talvek::core
