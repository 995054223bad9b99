#pragma once
// Languages as two-letter ISO 639 codes: the enumeration used everywhere, its table of codes and
// English and native names, and the conversions between codes, locale names and members.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Tav::Languages {

// The order fixes every ordinal (ISO_en is 178) and must not change. ISO_xx means "no language".
// clang-format off
enum class TLanguageISO639 : uint8_t {
    ISO_xx, ISO_aa, ISO_af, ISO_ak, ISO_an, ISO_as, ISO_av, ISO_ae, ISO_ay, ISO_az, ISO_ba, ISO_bm, ISO_bi, ISO_bo,
    ISO_br, ISO_ca, ISO_cs, ISO_ce, ISO_cu, ISO_cv, ISO_kw, ISO_co, ISO_cr, ISO_cy, ISO_da, ISO_de, ISO_dv, ISO_dz,
    ISO_eo, ISO_et, ISO_eu, ISO_fo, ISO_fj, ISO_fi, ISO_fr, ISO_fy, ISO_ff, ISO_gd, ISO_ga, ISO_gl, ISO_gv, ISO_gn,
    ISO_gu, ISO_ht, ISO_ha, ISO_sh, ISO_hz, ISO_ho, ISO_hr, ISO_hu, ISO_ig, ISO_io, ISO_ii, ISO_iu, ISO_ie, ISO_ia,
    ISO_id, ISO_ik, ISO_is, ISO_it, ISO_jv, ISO_ja, ISO_kl, ISO_kn, ISO_ks, ISO_kr, ISO_kk, ISO_km, ISO_ki, ISO_rw,
    ISO_ky, ISO_kv, ISO_kg, ISO_ko, ISO_kj, ISO_ku, ISO_lo, ISO_la, ISO_lv, ISO_li, ISO_ln, ISO_lt, ISO_lb, ISO_lu,
    ISO_lg, ISO_mh, ISO_ml, ISO_mr, ISO_mg, ISO_mt, ISO_mo, ISO_mn, ISO_mi, ISO_ms, ISO_my, ISO_na, ISO_nv, ISO_nr,
    ISO_nd, ISO_ng, ISO_ne, ISO_nl, ISO_nn, ISO_nb, ISO_no, ISO_ny, ISO_oc, ISO_oj, ISO_or, ISO_om, ISO_os, ISO_pi,
    ISO_pl, ISO_pt, ISO_qu, ISO_rm, ISO_ro, ISO_rn, ISO_ru, ISO_sg, ISO_sa, ISO_si, ISO_sk, ISO_sl, ISO_se, ISO_sm,
    ISO_sn, ISO_sd, ISO_so, ISO_st, ISO_es, ISO_sq, ISO_sc, ISO_sr, ISO_ss, ISO_su, ISO_sw, ISO_sv, ISO_ty, ISO_ta,
    ISO_tt, ISO_te, ISO_tg, ISO_tl, ISO_th, ISO_ti, ISO_to, ISO_tn, ISO_ts, ISO_tk, ISO_tr, ISO_tw, ISO_ug, ISO_uk,
    ISO_ur, ISO_uz, ISO_ve, ISO_vi, ISO_vo, ISO_wa, ISO_wo, ISO_xh, ISO_yi, ISO_za, ISO_zu, ISO_ab, ISO_zh, ISO_ps,
    ISO_am, ISO_ar, ISO_bg, ISO_cn, ISO_mk, ISO_el, ISO_fa, ISO_he, ISO_hi, ISO_hy, ISO_en, ISO_ee, ISO_ka, ISO_pa,
    ISO_bn, ISO_bs, ISO_ch, ISO_be, ISO_yo,
};
// clang-format on

inline constexpr int LanguageCount = 187;

// Two UTF-16 characters, lower case for every row of the table (for example {'d', 'e'}).
using ISO639_LanguageCode = std::array<wchar_t, 2>;

struct TLanguageInfo {
    ISO639_LanguageCode Code;
    const wchar_t* EnglishName;
    const wchar_t* NativeName;  // "" where the table has none
};

// The row of a member; a value outside the enumeration reads as the ISO_xx row.
const TLanguageInfo& LanguageInfo(TLanguageISO639 Language);
std::wstring LanguageCode(TLanguageISO639 Language);
std::wstring LanguageEnglishName(TLanguageISO639 Language);
std::wstring LanguageNativeName(TLanguageISO639 Language);

// The language of the user's default locale, ISO_xx when the system gives none.
TLanguageISO639 GetUserDefaultLanguage();
// The language of a locale name such as "de-DE": its first two characters in lower case.
TLanguageISO639 LocaleNameToLanguage(const std::wstring& LocaleName);

// The first two characters of Text as they are; a shorter text gives a code that no member has.
ISO639_LanguageCode StringToLanguageCode(const std::wstring& Text);
// The member whose code is Code exactly (case-sensitive); ISO_xx when none.
TLanguageISO639 LanguageCodeToLanguage(const ISO639_LanguageCode& Code);
// Each code converted, in order, leaving out those that name no language.
std::vector<TLanguageISO639> LanguageCodesToLanguages(const std::vector<ISO639_LanguageCode>& Codes);

}  // namespace Tav::Languages
