#!/bin/sh
# Regenerates the sample project (sample.qmt, code page 932 with CR LF line
# ends) and the save-data file it patches (sample.sav, 512 bytes), next to
# this script. Needs iconv; both outputs are deterministic.
set -eu
cd "$(dirname "$0")"

# The project, written here in UTF-8 and converted. iconv fails on any
# character that code page 932 lacks, and the script with it.
# Each step on its own, so that a failure of iconv is the script's failure.
iconv -f UTF-8 -t CP932 > sample.qmt.lf <<'EOF'
; トルメリア用サンプルプロジェクト
; 架空のRPG「星降る丘の物語」のセーブデータ(512バイト)を書き換えます。
#title
星降る丘の物語 セーブデータ改造
#copy
サンプル作成：qmtedit 開発チーム
#tab
アイテム
やくそうの数
$40
どくけしそうの数
$41
まほうの鍵
0x42
ふしぎな地図
67
#doc
アイテムの所持数を書き換えます。
やくそうとどくけしそうは値がそのまま個数です。99個までにしてください。

まほうの鍵とふしぎな地図は 1 で所持、0 で未所持です。鍵を持たずに北の塔へ入ると、扉の前から先へ進めなくなるので注意してください。
#eodoc
#tab
ストーリー
序章クリア
256
王様に謁見した
$101
洞窟の扉を開けた
0x102
竜を倒した
X103
エンディング到達
0X104
#doc
物語の進み具合を表すフラグです。1 で済み、0 で未達成です。
順番を飛ばして立てると、会話がおかしくなることがあります。
「竜を倒した」だけを 1 にすると、王様が二度お礼を言います。
#eodoc
#tab
パーティ
勇者のレベル
$180
魔法使いの加入
385
僧侶の加入
x182
#doc
パーティの状態です。
勇者のレベルは 1 から 99 まで。0 にするとゲームが起動しなくなります。
魔法使いと僧侶は 1 で仲間、0 で不在です。
#eodoc
#tab
システム
難易度
0x1F0
周回数
497
#doc
難易度：0＝やさしい、1＝ふつう、2＝むずかしい。
周回数は 255 が上限です。
#eodoc
#end
EOF
sed 's/$/\r/' sample.qmt.lf > sample.qmt.tmp
rm sample.qmt.lf
mv sample.qmt.tmp sample.qmt

# The save data: a 16-byte header, then a deterministic byte pattern, with
# plausible values at the offsets that the project names.
value_at() {
  case $1 in
    64) echo 3 ;;     # やくそうの数
    65) echo 1 ;;     # どくけしそうの数
    66|67) echo 0 ;;  # まほうの鍵, ふしぎな地図
    256|257) echo 1 ;;  # 序章クリア, 王様に謁見した
    258|259|260) echo 0 ;;
    384) echo 12 ;;   # 勇者のレベル
    385) echo 1 ;;    # 魔法使いの加入
    386) echo 0 ;;    # 僧侶の加入
    496) echo 1 ;;    # 難易度
    497) echo 0 ;;    # 周回数
    *) echo $(( ($1 * 37 + 11) % 251 )) ;;
  esac
}
{
  printf 'TORUMERIA-SAVE\r\n'
  i=16
  while [ "$i" -lt 512 ]; do
    printf "\\$(printf '%03o' "$(value_at "$i")")"
    i=$((i + 1))
  done
} > sample.sav.tmp
mv sample.sav.tmp sample.sav
