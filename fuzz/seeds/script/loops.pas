var
  s: string;
  i, n: Integer;
  a: array[0..3] of Integer;

function Twice(x: Integer): Integer;
begin
  Result := x * 2;
end;

procedure Page1OnBeforePrint(Sender: TfrxComponent);
begin
  s := s + 'x';
end;

begin
  s := 'ab';
  n := 0;
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then Inc(n) else Dec(n, 2);
    s := s + IntToStr(Twice(i));
  end;
  i := 10;
  while i > 0 do i := i - 3;
  repeat Inc(i) until i >= 5;
  case n of
    0: s := '';
    1, 2: s := Copy(s, 1, 2);
  else
    s := UpperCase(s);
  end;
  try
    n := n div (i - i);
  except
    n := -1;
  end;
  a[1] := Length(s);
  s := Format('%5.2f|%-4d|%s', [1.5, n, s]);
end.
