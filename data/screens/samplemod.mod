# A site's changes to the sample screen: filed into a company's data database, they are
# applied each time SAMPLE starts; the screen itself stays as it is.
modify Sample

prompt CUST
  text "Account"
  default "WALK-IN"
  help "The account the order is charged to."
  set supervisor
  clear required
  mask 90 50 160 20
  next DATE

prompt DATE
  set hidden
