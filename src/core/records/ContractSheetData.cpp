/*
 * Collects what a printed contract sheet needs. It reads the payments, sums their TrFact, settles
 * the stored installments against that sum, and derives the money figures from the settled plan.
 * Last come the attachment rows. load reads the stored contract first and passes it to read.
 */
#include "records/ContractSheetData.h"

#include "data/Db.h"
#include "data/RecordLists.h"
#include "records/ContractStore.h"
#include "records/PaymentStore.h"

ContractSheetData ContractSheetData::read(Db &db, const ContractRecord &contract, const QDate &today)
{
    ContractSheetData s;
    s.contract = contract;
    s.payments = PaymentStore(db).payments(contract.id);
    // Paid as the plan counts it: every TrFact of the contract.
    double paid = 0;
    for (const PaymentRecord &p : std::as_const(s.payments))
        paid += p.fact;
    // Settled before the money figures, which take the settled plan; a missing total counts as 0.
    s.plan = settleInstallments(PayPlanStore(db).installments(contract.id), paid, today);
    s.money = contractMoney(contract.total.value_or(0.0), paid, s.plan, contract.end, today);

    // The attachment list's own statement; its columns are found by name.
    const ListQuery q = RecordLists::attachmentsOf(contract.id);
    Stmt st(db, q.fullSql());
    st.bindAll(q.values);
    int title = -1, type = -1, size = -1, remark = -1;
    // Columns are matched by name, ignoring case, so their order in the attachment statement does
    // not matter. A column not found stays at -1, and the text lambda gives an empty cell for it.
    for (int c = 0; c < st.columnCount(); ++c) {
        const QString name = st.columnName(c);
        if (name.compare(QLatin1String("AttTitle"), Qt::CaseInsensitive) == 0)
            title = c;
        else if (name.compare(QLatin1String("AttExName"), Qt::CaseInsensitive) == 0)
            type = c;
        else if (name.compare(QLatin1String("AttFileSize"), Qt::CaseInsensitive) == 0)
            size = c;
        else if (name.compare(QLatin1String("AttRemark"), Qt::CaseInsensitive) == 0)
            remark = c;
    }
    const auto text = [&st](int c) { return c < 0 ? QString() : st.text(c); };
    while (st.step())
        s.attachments.append({text(title), text(type), text(size), text(remark)});
    return s;
}

std::optional<ContractSheetData> ContractSheetData::load(Db &db, const QString &contractId, const QDate &today)
{
    const std::optional<ContractRecord> r = ContractStore(db).load(contractId);
    // No row with this ID: no sheet.
    if (!r)
        return std::nullopt;
    return read(db, *r, today);
}
