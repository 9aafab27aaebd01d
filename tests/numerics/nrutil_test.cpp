// One-based vectors and matrices.

#include <gtest/gtest.h>

#include "numerics/nrutil.h"
#include "tests/testkit/core.h"

// Checks the allocators for vectors and matrices with caller-chosen index bounds: zeroed vectors,
// contiguous matrix rows, empty ranges, null frees and failed requests. Blocks are freed with the
// bounds they were allocated with.
TEST(Vector, OneToNGivesNZerosAddressedFromOne) {
  float* p = vector(1, 5);
  ASSERT_NE(p, nullptr);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(p[i], 0.0f);
  p[5] = 3.0f;  // the last element is writable
  free_vector(p, 1, 5);
  int* q = ivector(0, 4);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(q[i], 0);
  free_ivector(q, 0, 4);
  double* d = dvector(3, 7);  // a lower bound other than 0 or 1
  for (int i = 3; i <= 7; ++i) EXPECT_EQ(d[i], 0.0);
  free_dvector(d, 3, 7);
}

// An upper bound one below the lower means zero elements; the pointer must still be non-null,
// since null signals a failed allocation.
TEST(Vector, EmptyRangeGivesAValidBlock) {
  float* p = vector(1, 0);
  EXPECT_NE(p, nullptr);
  free_vector(p, 1, 0);
}

TEST(Matrix, RowsAreOneContiguousRowMajorBlock) {
  float** m = matrix(1, 3, 1, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(&m[1][4] + 1, &m[2][1]);
  // Two full rows of 4 plus 3 columns: 2 * 4 + 3 = 11.
  EXPECT_EQ(&m[3][4] - &m[1][1], 11);
  double** d = dmatrix(0, 2, 0, 1);
  EXPECT_EQ(&d[0][1] + 1, &d[1][0]);
  int** im = imatrix(1, 2, 1, 3);
  EXPECT_EQ(&im[2][1] - &im[1][1], 3);
  free_matrix(m, 1, 3, 1, 4);
  free_dmatrix(d, 0, 2, 0, 1);
  free_imatrix(im, 1, 2, 1, 3);
}

// A failed allocation returns null, so cleanup may free its result unchecked.
TEST(Matrix, FreeingNullDoesNothing) {
  free_vector(nullptr, 1, 10);
  free_dvector(nullptr, 1, 10);
  free_ivector(nullptr, 0, 10);
  free_matrix(nullptr, 1, 3, 1, 3);
  free_dmatrix(nullptr, 1, 3, 1, 3);
  free_imatrix(nullptr, 1, 3, 1, 3);
}

TEST(Matrix, AllocationFailureIsReportedAndFailsTheCall) {
  testkit::ScriptedDialogHost host;
  double** m = dmatrix(1, 1L << 20, 1, 1L << 20);  // 8 TiB: cannot be had
  EXPECT_EQ(m, nullptr);
  ASSERT_EQ(host.messageTexts().size(), 1u);
  EXPECT_EQ(host.messageTexts()[0], "allocation failure 2 in matrix()");
  // 2^45 floats of 4 bytes are 128 TiB; the host still holds the matrix message, hence back()
  // below.
  float* v = vector(1, 1L << 45);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(host.messageTexts().back(), "allocation failure in vector()");
}
