__d(function(g,r,i,a,m,e,d){e.default=function CardLinkRoute(){return "<div>"}},747,[]);
