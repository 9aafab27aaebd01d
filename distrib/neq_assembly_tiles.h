#pragma once
// The block kernels of the normal-equation assembly (neq_assembly.cpp): the products of two
// centred slabs of one scan, summed radius by radius into a tile of A.
//
// A slab holds the centred kernels of kTile variables of one scan, radius after radius:
// slab[r * kTile + v] for the M radii of the fit range.  SumTileScan adds one scan's products of
// two slabs to a tile.  Each element's sum over the scan's radii starts from zero and takes the
// radii in ascending order, whichever block kernel computes it; the radii are taken in panels of
// kPanel, each panel's sums continuing from the last (so that the rows of both slabs that a panel
// reads stay in the core's own caches), and the scan's sums are then added to the tile.  Where the
// processor has fused multiply-add, every product is fused into its sum (one rounding per radius
// instead of two) by every block kernel alike; elsewhere none is.  The bits thus depend only on
// the processor's having FMA, never on the block kernels chosen, the panels or the threads.
//
// Thread: any; the kernels read only their arguments.

namespace neqtiles {

constexpr int kTile = 32;    // variables of a slab (a block of columns of A); a multiple of 8
constexpr int kPanel = 128;  // radii of a panel: the two slabs of a panel stay in the core's caches
// Radii that every block of a tile takes in turn before the next of them: two slabs' rows of these
// stay in the L1 cache while the blocks of the tile read them (a panel's whole rows do not: the
// block kernels then wait on the L2 cache).
constexpr int kBlockRadii = 32;

// Adds to part[ii * ld + ll] the sum over radii r = 0..radii-1 of a[r * kTile + ii] c[r * kTile + ll],
// radius by radius, for the rows ii and columns ll of the kernel's block.
using MicroKernel = void (*)(const double* a, const double* c, int radii, double* part, int ld);

// The block kernels of one assembly, picked once on the calling thread and then only read.
struct TileKernels {
  MicroKernel micro4 = nullptr;     // four rows by four columns
  MicroKernel micro8 = nullptr;     // four rows by eight columns
  MicroKernel micro8x8 = nullptr;   // eight rows by eight columns (null: none)
  MicroKernel micro8x16 = nullptr;  // eight rows by sixteen columns (null: none)
};

// Whether the products are fused into their sums on this processor (it has FMA).
bool FusesProducts();

// The kernels for this processor.  narrow: two columns to a register even where it has 256-bit
// vectors; eightRows: blocks of eight rows where it has 32 vector registers; sixteenColumns:
// blocks of sixteen columns where it has 512-bit registers.  Every choice gives the same bits.
TileKernels ChooseTileKernels(bool narrow, bool eightRows, bool sixteenColumns);

// Continues a tile's sums part (row stride kTile, room for rows rounded up to four) over the
// first `radii` radii of slabs a and c, radius by radius; the rows and columns as SumTileScan's.
void SumTilePanel(const TileKernels& k, const double* a, const double* c, int radii, double* part, int rows,
                  bool diagonal, int inBlock, int cols);

// One scan's products of a tile: rows [0, rows) of slab a against the columns of slab c, added
// to acc (row stride kTile, room for rows rounded up to four).  Off the diagonal every row takes
// cols columns; on it row i takes the columns up to inBlock + i (with those of its block of rows
// up to the block's last; the extra sums are never stored).
void SumTileScan(const TileKernels& k, const double* a, const double* c, int M, double* acc, int rows,
                 bool diagonal, int inBlock, int cols);

}  // namespace neqtiles
