var t: string; k: Integer;
begin
  t := 'a';
  for k := 1 to 30 do t := t + t;
  Set('Total', Length(t));
  Report.Variables['x'] := '''' + Trim(t) + '''';
  with Memo1 do Text := t;
end.
