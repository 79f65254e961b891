#!/bin/bash
# Writes small seeds of the template shapes that once ran for minutes or took all the memory,
# for the fuzzer to grow: fuzz/shapes.sh TARGET FOLDER (TARGET fr3 or script).
set -e
target=$1
out=$2
mkdir -p "$out"

header='<?xml version="1.0" encoding="utf-8"?>'
page() { printf '<TfrxReportPage Name="%s" PaperWidth="210" PaperHeight="297">%s</TfrxReportPage>' "$1" "$2"; }
memo() { printf '<TfrxMemoView Name="%s" Width="%s" Height="20" %s Text="%s"/>' "$1" "$2" "$3" "$4"; }
# band CLASS NAME ATTRIBUTES INSIDE
band() { printf '<%s Name="%s" Top="0" Width="700" Height="20" %s>%s</%s>' "$1" "$2" "$3" "$4" "$1"; }
# report FILE ROOT-ATTRIBUTES BODY
report() { printf '%s\n<TfrxReport %s>%s</TfrxReport>' "$header" "$2" "$3" > "$out/$1"; }
repeat() { local s=''; for ((k = 0; k < $2; ++k)); do s+=$1; done; printf '%s' "$s"; }

if [ "$target" = fr3 ]; then
  # Data bands of no height nested under each other.
  report nested-bands.fr3 '' "$(page P1 "<TfrxMasterData Name=\"D0\" Top=\"0\" Width=\"700\" Height=\"0\" RowCount=\"30\"/><TfrxDetailData Name=\"D1\" Top=\"10\" Width=\"700\" Height=\"0\" RowCount=\"30\"/><TfrxSubdetailData Name=\"D2\" Top=\"20\" Width=\"700\" Height=\"0\" RowCount=\"30\"/>")"
  # Subreports fanning out over three pages.
  sub() { printf '<TfrxSubreport Name="%s" Width="100" Height="20" Page="%s"/>' "$1" "$2"; }
  report subreports.fr3 '' "$(page P1 "$(band TfrxMasterData M1 'RowCount="2"' "$(sub S1 P2)$(sub S2 P2)$(sub S3 P2)")")$(page P2 "$(band TfrxMasterData M2 'RowCount="2"' "$(sub S4 P3)$(sub S5 P3)")")$(page P3 "$(band TfrxMasterData M3 'RowCount="2"' "$(memo M3m 100 '' 'x')")")"
  # Report variables that each read the one before twice.
  vars='<item Name="V0" Value="1"/>'
  for i in 1 2 3 4 5 6; do vars+="<item Name=\"V$i\" Value=\"V$((i - 1)) + V$((i - 1))\"/>"; done
  report variables.fr3 '' "<Variables>$vars</Variables>$(page P1 "$(band TfrxReportTitle T '' "$(memo Tm 100 '' '[V6]')")")"
  # A chain of child bands.
  chain="$(band TfrxReportTitle T 'Child="C0"' "$(memo Tm 100 '' 'x')")"
  for i in $(seq 0 19); do chain+="$(band TfrxChild C$i "Child=\"C$((i + 1))\"" "$(memo C${i}m 100 '' 'x')")"; done
  report child-chain.fr3 '' "$(page P1 "$chain")"
  # A long word in a memo of no width, and a long font name.
  report narrow-memo.fr3 '' "$(page P1 "$(band TfrxReportTitle T '' "$(memo Tm 0 'StretchMode="smActualHeight"' "$(repeat x 300)")")")"
  report font-name.fr3 '' "$(page P1 "$(band TfrxReportTitle T '' "$(memo Tm 100 "ParentFont=\"False\" Font.Name=\"$(repeat Arial 40)\"" 'x')")")"
  # Many lone ampersands in a value.
  report ampersands.fr3 '' "$(page P1 "$(band TfrxReportTitle T '' "$(memo Tm 100 '' "$(repeat '&amp;&' 100)")")")"
  # A handler that grows a text on every row, and a script that sets many variables.
  script='var s: String;&#13;&#10;procedure MOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  s := s + s + IntToStr(Length(s));&#13;&#10;  Set(&#39;V&#39; + IntToStr(Length(s)), 1);&#13;&#10;end;&#13;&#10;begin&#13;&#10;  s := &#39;x&#39;;&#13;&#10;end.'
  report handler.fr3 "ScriptText.Text=\"$script\"" "$(page P1 "$(band TfrxMasterData M 'RowCount="20" OnBeforePrint="MOnBeforePrint"' "$(memo Mm 100 '' '[V2]')")")"
  # A template that is its own parent.
  printf '%s\n<inherited ParentReport="self.fr3"><inherited Name="P1"/></inherited>' "$header" > "$out/self.fr3"
elif [ "$target" = script ]; then
  cat > "$out/big-texts.pas" <<'EOF'
var
  s: string;
  i: Integer;
  a: array[0..1000] of string;
  b: array[0..1000] of string;
begin
  s := 'x';
  for i := 1 to 12 do
    s := s + s;
  for i := 0 to 1000 do
    a[i] := s + IntToStr(i);
  while Length(s) < 100000 do
    s := s + 'y';
end.
EOF
  cat > "$out/variables.pas" <<'EOF'
var
  i: Integer;
begin
  for i := 1 to 1000 do
    Set('V' + IntToStr(i), i);
  for i := 1 to 1000 do
    Set('V' + IntToStr(i), Get('V' + IntToStr(i div 2)));
end.
EOF
fi
