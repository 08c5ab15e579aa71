// The four instruction tables: their sizes, the rows that carry a rule of their own, and the
// instructions no table holds.
#include "n64quorix/operations.h"

#include <gtest/gtest.h>

using namespace N64Quorix;

TEST(InstructionTables, SizesAndLookupOrder) {
    EXPECT_EQ(binary_op_table_size(), 92u);
    EXPECT_EQ(unary_op_table_size(), 35u);
    EXPECT_EQ(branch_op_table_size(), 20u);
    EXPECT_EQ(store_op_table_size(), 10u);
    for (InstrId id : {InstrId::trunc_l_s, InstrId::round_l_d, InstrId::ceil_l_s, InstrId::floor_l_d, InstrId::jr,
                       InstrId::mult, InstrId::syscall}) {
        EXPECT_EQ(find_binary_op(id), nullptr);
        EXPECT_EQ(find_unary_op(id), nullptr);
        EXPECT_EQ(find_branch_op(id), nullptr);
        EXPECT_EQ(find_store_op(id), nullptr);
    }
}

TEST(InstructionTables, RowsWithRulesOfTheirOwn) {
    const BinaryOpRow* sltiu = find_binary_op(InstrId::sltiu);
    ASSERT_NE(sltiu, nullptr);
    EXPECT_EQ(sltiu->kind, BinaryOpKind::CMP_LT);
    EXPECT_EQ(sltiu->conv1, OperandConversion::UNSIGNED_64);
    EXPECT_EQ(sltiu->input2, OperandKind::IMM_S16);
    EXPECT_EQ(find_binary_op(InstrId::c_un_s)->kind, BinaryOpKind::CMP_FALSE);
    EXPECT_EQ(find_binary_op(InstrId::c_ueq_s)->kind, BinaryOpKind::CMP_EQ_S);
    EXPECT_EQ(find_binary_op(InstrId::negu)->kind, BinaryOpKind::SUB32);
    EXPECT_EQ(find_binary_op(InstrId::lwc1)->output, OperandKind::FT_W);
    EXPECT_EQ(find_unary_op(InstrId::mfc1)->kind, UnaryOpKind::SEXT_WORD);
    const BranchOpRow* bgezall = find_branch_op(InstrId::bgezall);
    ASSERT_NE(bgezall, nullptr);
    EXPECT_TRUE(bgezall->link);
    EXPECT_TRUE(bgezall->likely);
    EXPECT_EQ(find_branch_op(InstrId::bc1t)->input1, OperandKind::FP_COND);
    EXPECT_EQ(find_store_op(InstrId::sdc1)->value, OperandKind::FT_RAW);
}
