object Form2: TForm2
  Left = 200
  Top = 108
  Width = 435
  Height = 300
  Caption = 'Edit Flag Names'
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  object Panel1: TPanel
    Left = 0
    Top = 267
    Width = 435
    Height = 33
    Align = alBottom
    TabOrder = 1
    object Button1: TButton
      Left = 0
      Top = 0
      Width = 75
      Height = 33
      Cancel = True
      Caption = 'Ok'
      ModalResult = 1
      TabOrder = 0
    end
    object Button2: TButton
      Left = 352
      Top = 0
      Width = 75
      Height = 33
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
  end
  object Memo1: TMemo
    Left = 0
    Top = 0
    Width = 435
    Height = 267
    Align = alClient
    Lines.Strings = (
      'Memo1')
    TabOrder = 0
  end
end
