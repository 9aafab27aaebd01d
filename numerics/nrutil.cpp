/*
 * Allocates and frees arrays whose indices start at a caller-chosen bound. Each allocator shifts
 * the pointer it returns so that the lower bound lands on slot 1 of the heap block, and the
 * matching free undoes that shift from the same lower bound. A matrix is two blocks, a row pointer
 * table and the elements, tied together through the first row pointer.
 */
#include "numerics/nrutil.h"

#include <cstdlib>

#include "platform/core/error_box.h"

void nrerror(const char* error_text) { ErrorBox(error_text, 0); }

namespace {

// The block holds one slot before p[nl]; float vectors one spare slot after p[nh] as well.
template <class T>
T* AllocVector(long nl, long nh, long extraSlots, const char* message) {
  // vector(1, 5) asks for 5 + 2 = 7 slots: the unused slot 0, five elements and the spare at the
  // end.
  const long slots = nh - nl + 1 + extraSlots;
  void* block = slots > 0 ? std::calloc(static_cast<std::size_t>(slots), sizeof(T)) : nullptr;
  if (!block) {
    nrerror(message);
    return nullptr;
  }
  // p[nl] is block[1] whatever nl is; for nl = 1 the returned pointer equals the block itself.
  return static_cast<T*>(block) + 1 - nl;
}

template <class T>
void FreeVector(T* v, long nl) {
  if (v) std::free(v + nl - 1);
}

template <class T>
T** AllocMatrix(long nrl, long nrh, long ncl, long nch) {
  const long nrow = nrh - nrl + 1, ncol = nch - ncl + 1;
  if (nrow < 0 || ncol < 0) {
    nrerror("allocation failure 1 in matrix()");
    return nullptr;
  }
  T** rows = static_cast<T**>(std::malloc(static_cast<std::size_t>(nrow + 1) * sizeof(T*)));
  if (!rows) {
    nrerror("allocation failure 1 in matrix()");
    return nullptr;
  }
  T* data = static_cast<T*>(std::malloc(static_cast<std::size_t>(nrow * ncol + 1) * sizeof(T)));
  if (!data) {
    std::free(rows);
    nrerror("allocation failure 2 in matrix()");
    return nullptr;
  }
  T** m = rows + 1 - nrl;
  m[nrl] = data + 1 - ncl;
  // Rows lie ncol elements apart without gaps: in matrix(1, 2, 1, 3), m[1][1] is data[1] and
  // m[2][1] is data[4].
  for (long i = nrl + 1; i <= nrh; ++i) m[i] = m[i - 1] + ncol;
  return m;
}

template <class T>
void FreeMatrix(T** m, long nrl, long ncl) {
  if (!m) return;
  // The element block is found through m[nrl], so it has to go before the pointer table, and
  // callers must not have exchanged or altered that row pointer.
  std::free(m[nrl] + ncl - 1);
  std::free(m + nrl - 1);
}

}  // namespace

float* vector(long nl, long nh) { return AllocVector<float>(nl, nh, 2, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return AllocVector<int>(nl, nh, 1, "allocation failure in ivector()"); }
double* dvector(long nl, long nh) { return AllocVector<double>(nl, nh, 1, "allocation failure in dvector()"); }
float** matrix(long nrl, long nrh, long ncl, long nch) { return AllocMatrix<float>(nrl, nrh, ncl, nch); }
double** dmatrix(long nrl, long nrh, long ncl, long nch) { return AllocMatrix<double>(nrl, nrh, ncl, nch); }
int** imatrix(long nrl, long nrh, long ncl, long nch) { return AllocMatrix<int>(nrl, nrh, ncl, nch); }

// The upper bounds are ignored in all the free functions; a wrong lower bound, however, would pass
// free an address that malloc never returned.
void free_vector(float* v, long nl, long) { FreeVector(v, nl); }
void free_ivector(int* v, long nl, long) { FreeVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeVector(v, nl); }
void free_matrix(float** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
